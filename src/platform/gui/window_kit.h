#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUiLoader>
#include <QWidget>

#include <memory>
#include <stdexcept>

class QApplication;

namespace korvane {

class SkinnedWindow;

// The window kit: every window is a Qt Designer description (resources/ui/*.ui) loaded at run
// time; each unit's objectName is the unit's name ("按钮EX_浏览器_刷新"). The kit's own unit
// kinds (SkinnedWindow, TabButton, FeedbackLabel, ...) and the embedded browser view
// (QWebEngineView) are created by WindowKitLoader.

class WindowKitLoader final : public QUiLoader
{
public:
    explicit WindowKitLoader(QObject* parent = nullptr);
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override;
};

// Loads a window description (for example ":/ui/browser_window.ui"). Throws
// MissingUnitError when it cannot be read: a program without its windows cannot go on.
QWidget* loadWindow(const QString& descriptionPath, QWidget* parent = nullptr);
// Loads a window description whose top unit is a skinned frame (frameName, for the error);
// throws MissingUnitError when it is not.
SkinnedWindow* loadSkinnedWindow(const QString& descriptionPath, const QString& frameName);

// A unit that a window needs is missing from its description.
class MissingUnitError final : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

[[noreturn]] void reportMissingUnit(const QObject* root, const QString& name, const char* kind);

// The unit of that name and kind below root; throws MissingUnitError when there is none, so a
// renamed unit is found at once and not as a silent no-op later.
template<typename T>
T* findUnit(const QObject* root, const QString& name)
{
    T* unit = root ? root->findChild<T*>(name) : nullptr;
    if (!unit)
        reportMissingUnit(root, name, T::staticMetaObject.className());
    return unit;
}

// The same for a name written as a u"..." literal.
template<typename T>
T* findUnit(const QObject* root, const char16_t* name)
{
    return findUnit<T>(root, QString::fromUtf16(name));
}

// Brings a window in front of the others: restored to its normal state when minimised, then
// raised and activated. A hidden window stays hidden.
void bringToFront(QWidget* window);

// At most one window of a kind (the settings window, the debugging window). W is the window's
// QObject, with its frame as window() and a signal that reports it done (closed, finished).
// Asking for the window while one is open brings the open one to the front and makes nothing.
// A window that reports it is done is forgotten at once and destroyed once that report has been
// handled; the windows still here go with their owner. User-interface thread only.
template<typename W>
class SingleWindow final
{
public:
    using DoneSignal = void (W::*)();

    explicit SingleWindow(DoneSignal done) : m_done(done) { }
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    // The open window, or null.
    W* current() const { return m_current.data(); }

    // With a window open: brings it to the front and returns null. Otherwise make() gives the
    // new window, created but not shown (null: none opens), which is shown in front and returned.
    template<typename Make>
    W* open(Make make)
    {
        if (m_current) {
            bringToFront(m_current->window());
            return nullptr;
        }
        std::unique_ptr<W> made = make();
        if (!made)
            return nullptr;
        W* window = made.release();
        window->setParent(&m_windows);
        m_current = window;
        QObject::connect(window, m_done, window, [this, window] {
            if (m_current == window)
                m_current = nullptr;
            window->deleteLater();
        });
        window->window()->show();
        bringToFront(window->window());
        return window;
    }

private:
    DoneSignal m_done;
    QPointer<W> m_current;
    // The parent of every window not destroyed yet; goes before m_current.
    QObject m_windows;
};

// The font of the skinned frames, also used by every tooltip.
QFont frameFont();

// The one tooltip style of the program: the frame's font, text in 0x606060 on opaque white,
// an opaque 0x808080 border. Installed once for the whole application; every tooltip uses it.
void installTooltipStyle(QApplication& application);

} // namespace korvane
