// Response capture, main world, injected at document creation so that it sees every request
// the page makes while it boots. It wraps fetch and XMLHttpRequest; when a response's address
// matches one of the watched patterns ("*" matches any run of characters, the whole address
// must match), a copy of its body is handed to the application world as a DOM event. Nothing
// privileged lives here: the page can see this code, so it only reads what the page itself got.
//
// The file evaluates to a function; the program calls it with the watched patterns and the
// name of the event that the relay in the application world listens to.
(function (patterns, eventName) {
    'use strict';
    if (!patterns.length)
        return;
    var watched = patterns.map(function (pattern) {
        var source = pattern.split('*').map(function (part) {
            return part.replace(/[.+?^${}()|[\]\\\/]/g, '\\$&');
        }).join('[\\s\\S]*');
        return new RegExp('^' + source + '$');
    });
    function isWatched(address) {
        for (var i = 0; i < watched.length; ++i) {
            if (watched[i].test(address))
                return true;
        }
        return false;
    }
    function absolute(address) {
        try {
            return new URL(String(address), document.baseURI).href;
        } catch (e) {
            return String(address);
        }
    }
    function hand(address, body) {
        try {
            document.dispatchEvent(new CustomEvent(eventName, {detail: {url: address, body: body}}));
        } catch (e) {
        }
    }
    var encoder = new TextEncoder();
    function textBytes(text) {
        var bytes = encoder.encode(text);
        return bytes.byteLength === bytes.buffer.byteLength ? bytes.buffer : bytes.slice().buffer;
    }

    var originalFetch = window.fetch;
    if (typeof originalFetch === 'function') {
        window.fetch = function () {
            var requested = arguments[0];
            var requestedAddress = absolute(requested && requested.url ? requested.url : requested);
            return originalFetch.apply(this, arguments).then(function (response) {
                try {
                    var address = response.url || requestedAddress;
                    if (response.type !== 'opaque' && isWatched(address)) {
                        response.clone().arrayBuffer().then(function (body) {
                            hand(address, body);
                        }, function () {});
                    }
                } catch (e) {
                }
                return response;
            });
        };
    }

    var proto = window.XMLHttpRequest && window.XMLHttpRequest.prototype;
    if (proto) {
        var originalOpen = proto.open;
        var originalSend = proto.send;
        proto.open = function (method, address) {
            this.__korvaneAddress = absolute(address);
            return originalOpen.apply(this, arguments);
        };
        proto.send = function () {
            var request = this;
            request.addEventListener('load', function () {
                try {
                    var address = request.responseURL || request.__korvaneAddress;
                    if (!isWatched(address))
                        return;
                    var type = request.responseType;
                    if (type === '' || type === 'text') {
                        hand(address, textBytes(request.responseText));
                    } else if (type === 'arraybuffer' && request.response) {
                        hand(address, request.response.slice(0));
                    } else if (type === 'blob' && request.response) {
                        request.response.arrayBuffer().then(function (body) {
                            hand(address, body);
                        }, function () {});
                    } else if (type === 'json') {
                        hand(address, textBytes(JSON.stringify(request.response)));
                    }
                } catch (e) {
                }
            });
            return originalSend.apply(this, arguments);
        };
    }
})
