// Response capture, application world: receives the bodies that the main-world hook hands
// over as DOM events and passes them to the program through the web channel, which only this
// world can reach. Bodies that arrive before the channel is up wait in a queue.
//
// Anything in the page's own world can send an event of that name, so the relay passes a body
// on only from the top frame of a page whose origin is the platform's, and only for a response
// of that origin. What this world reads of the window (top, location) the page cannot redefine.
//
// Every body goes with the number of the page load (document) it came from, so that what one
// load captured never counts for the next: the number lives in this world's global, where
// document_number.js reads it, and a load that has none yet draws one here, at random above
// 2^52 (the numbers the program hands out count up from 1) and below 2^53 (exact in a double).
//
// The file evaluates to a function; the program calls it with the event name that the hook
// uses and the platform's origin ("https://mms.pinduoduo.com"), after the web channel library.
(function (eventName, platformOrigin) {
    'use strict';
    var receiver = null;
    var waiting = [];
    function documentNumber() {
        if (window.korvaneDocument === undefined) {
            var words = crypto.getRandomValues(new Uint32Array(2));
            window.korvaneDocument = 4503599627370496 + (words[0] % 1048576) * 4294967296 + words[1];
        }
        return String(window.korvaneDocument);
    }
    documentNumber();
    function onPlatform(address) {
        try {
            return new URL(address).origin === platformOrigin;
        } catch (e) {
            return false;
        }
    }
    function base64(bytes) {
        var text = '';
        for (var i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
    }
    function send(address, body) {
        receiver.capture(documentNumber(), address, base64(body));
    }
    document.addEventListener(eventName, function (event) {
        if (window.top !== window || location.origin !== platformOrigin)
            return;
        var detail = event.detail;
        if (!detail || typeof detail.url !== 'string' || !(detail.body instanceof Uint8Array) || !onPlatform(detail.url))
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
