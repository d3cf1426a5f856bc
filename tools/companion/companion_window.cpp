#include "companion_window.h"

#include "ui/gui/companion_protocol.h"

#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVBoxLayout>

namespace korvane {

namespace {

QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CompanionWindow::CompanionWindow(QWidget* parent) : QWidget(parent), m_server(new QLocalServer(this))
{
    setWindowTitle(QStringLiteral("Korvane 补回复"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Korvane 补回复助手"), this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    auto* text = new QLabel(QStringLiteral("本窗口是 Korvane 的补回复伴随程序。\n"
                                           "点击浮动条上的“补回复”按钮，会打开本窗口或把它带到前面。"),
                            this);
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch();
    resize(360, 160);

    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CompanionWindow::onNewConnection);
}

bool CompanionWindow::listen()
{
    if (m_server->listen(companionServerPath()))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalSocket probe;
    probe.connectToServer(companionServerPath());
    if (probe.waitForConnected(500))
        return false;
    // Nobody answers on the socket: a companion that ended without cleaning up left it.
    QLocalServer::removeServer(companionServerPath());
    return m_server->listen(companionServerPath());
}

void CompanionWindow::bringForward()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        show();
    if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
        raise();
        activateWindow();
    }
}

void CompanionWindow::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == bytes(kCompanionShowRequest)) {
                    bringForward();
                    socket->write(bytes(kCompanionShownReply));
                    socket->flush();
                }
            }
        });
    }
}

bool askRunningCompanionToShow(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(companionServerPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(bytes(kCompanionShowRequest));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running companion answers once it has come forward.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == bytes(kCompanionShownReply);
}

} // namespace korvane
