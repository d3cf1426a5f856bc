// Response capture, application world: receives the bodies that the main-world hook hands
// over as DOM events and passes them to the program through the web channel, which only this
// world can reach. Bodies that arrive before the channel is up wait in a queue.
//
// The file evaluates to a function; the program calls it with the event name that the hook
// uses, after the web channel library.
(function (eventName) {
    'use strict';
    var receiver = null;
    var waiting = [];
    function base64(buffer) {
        var bytes = new Uint8Array(buffer);
        var text = '';
        for (var i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
    }
    function send(address, body) {
        receiver.capture(address, base64(body));
    }
    document.addEventListener(eventName, function (event) {
        var detail = event.detail;
        if (!detail || typeof detail.url !== 'string' || !(detail.body instanceof ArrayBuffer))
            return;
        if (receiver)
            send(detail.url, detail.body);
        else
            waiting.push(detail);
    });
    new QWebChannel(qt.webChannelTransport, function (channel) {
        receiver = channel.objects.korvaneCapture;
        waiting.forEach(function (detail) {
            send(detail.url, detail.body);
        });
        waiting = [];
    });
})
