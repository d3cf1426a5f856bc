// Response capture, main world, injected at document creation so that it sees every request
// the page makes while it boots. It wraps fetch and XMLHttpRequest; when a response's address
// matches one of the watched patterns ("*" matches any run of characters, the whole address
// must match), a copy of its body is handed to the application world as a DOM event.
//
// The page can see and outwit anything in this world, so the hook takes every function and
// accessor it relies on now, before any script of the page runs, and later uses only those: a
// page that redefines Response.url, responseURL, dispatchEvent, Promise.prototype.then or the
// like changes what its own code sees, never what the hook reads. The address of a response is
// the one the browser reports for it. Bodies are read as text (a promise that resolves to a
// string looks nothing up on the way, unlike one that resolves to an object); the relay in the
// application world and the program check the rest (frame, origins, patterns).
//
// The file evaluates to a function; the program calls it with the watched patterns and the
// name of the event that the relay in the application world listens to.
(function (patterns, eventName) {
    'use strict';
    if (!patterns.length)
        return;

    // uncurry(f)(self, a, b) calls f with self as this, looking nothing up when it runs.
    var uncurry = Function.prototype.bind.bind(Function.prototype.call);
    var apply = Reflect.apply;
    function getter(proto, name) {
        var descriptor = Object.getOwnPropertyDescriptor(proto, name);
        return uncurry(descriptor.get);
    }
    var test = uncurry(RegExp.prototype.test);
    var then = uncurry(Promise.prototype.then);
    var dispatch = uncurry(EventTarget.prototype.dispatchEvent);
    var listen = uncurry(EventTarget.prototype.addEventListener);
    var encode = uncurry(TextEncoder.prototype.encode);
    var stringify = JSON.stringify;
    var keysOf = Object.keys;
    var isArray = Array.isArray;
    var NativeCustomEvent = CustomEvent;
    var NativeUint8Array = Uint8Array;
    var doc = document;
    var encoder = new TextEncoder();

    var watched = patterns.map(function (pattern) {
        var source = pattern.split('*').map(function (part) {
            return part.replace(/[.+?^${}()|[\]\\\/]/g, '\\$&');
        }).join('[\\s\\S]*');
        return new RegExp('^' + source + '$');
    });
    function isWatched(address) {
        if (typeof address !== 'string')
            return false;
        for (var i = 0; i < watched.length; ++i) {
            if (test(watched[i], address))
                return true;
        }
        return false;
    }
    function hand(address, bytes) {
        try {
            dispatch(doc, new NativeCustomEvent(eventName, {detail: {url: address, body: bytes}}));
        } catch (e) {
        }
    }
    function noop() {
    }

    // The JSON text of a parsed value. JSON.stringify would call a toJSON the page put on
    // Object.prototype; this walks only the value's own members.
    function jsonText(value) {
        var i;
        var text;
        if (value === null || typeof value !== 'object')
            return stringify(value);
        if (isArray(value)) {
            text = '[';
            for (i = 0; i < value.length; ++i)
                text += (i ? ',' : '') + jsonText(value[i]);
            return text + ']';
        }
        var names = keysOf(value);
        text = '{';
        for (i = 0; i < names.length; ++i)
            text += (i ? ',' : '') + stringify(names[i]) + ':' + jsonText(value[names[i]]);
        return text + '}';
    }

    var nativeFetch = window.fetch;
    if (typeof nativeFetch === 'function') {
        var responseUrl = getter(Response.prototype, 'url');
        var responseType = getter(Response.prototype, 'type');
        var cloneResponse = uncurry(Response.prototype.clone);
        var responseText = uncurry(Response.prototype.text);
        var onResponse = function (response) {
            try {
                var address = responseUrl(response);
                if (responseType(response) === 'opaque' || !isWatched(address))
                    return;
                then(responseText(cloneResponse(response)), function (text) {
                    hand(address, encode(encoder, text));
                }, noop);
            } catch (e) {
            }
        };
        window.fetch = function () {
            var pending = apply(nativeFetch, this, arguments);
            try {
                then(pending, onResponse, noop);
            } catch (e) {
            }
            return pending;
        };
    }

    var proto = window.XMLHttpRequest && XMLHttpRequest.prototype;
    if (proto) {
        var nativeSend = proto.send;
        var requestState = getter(proto, 'readyState');
        var requestUrl = getter(proto, 'responseURL');
        var requestType = getter(proto, 'responseType');
        var requestText = getter(proto, 'responseText');
        var requestResponse = getter(proto, 'response');
        var blobText = uncurry(Blob.prototype.text);
        var onLoad = function (request) {
            try {
                if (requestState(request) !== 4)
                    return;
                var address = requestUrl(request);
                if (!isWatched(address))
                    return;
                var type = requestType(request);
                if (type === '' || type === 'text') {
                    hand(address, encode(encoder, requestText(request)));
                    return;
                }
                var body = requestResponse(request);
                if (type === 'arraybuffer' && body) {
                    hand(address, new NativeUint8Array(body));
                } else if (type === 'blob' && body) {
                    then(blobText(body), function (text) {
                        hand(address, encode(encoder, text));
                    }, noop);
                } else if (type === 'json') {
                    hand(address, encode(encoder, jsonText(body)));
                }
            } catch (e) {
            }
        };
        proto.send = function () {
            var request = this;
            try {
                listen(request, 'load', function () {
                    onLoad(request);
                });
            } catch (e) {
            }
            return apply(nativeSend, this, arguments);
        };
    }
})
