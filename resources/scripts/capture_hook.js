// Response capture, main world, injected at document creation so that it sees every request
// the page makes while it boots. It wraps fetch and XMLHttpRequest; when a response's address
// matches one of the watched patterns ("*" matches any run of characters, the whole address
// must match), a copy of its body is handed to the application world as a DOM event.
//
// The page can see and outwit anything in this world, so the hook takes every function and
// accessor it relies on now, before any script of the page runs, and later uses only those,
// called through Function.prototype.call bound now: a page that redefines Response.url,
// responseURL, dispatchEvent, Promise.prototype.then or the like changes what its own code sees,
// never what the hook reads. Nor does the hook ever read a property that an object it uses
// could inherit from a prototype the page can change: what it builds and hands on (the event's
// options and detail, property descriptors) has no prototype and only its own data properties,
// strings are matched with String methods taken now, and a native promise it waits on gets an
// own constructor first (then() asks the promise for its constructor, and a getter the page put
// on Promise.prototype would be handed the promise). The address of a response is the one the
// browser reports for it.
//
// Bodies are taken only where no script of the page can change them first: a fetch response is
// cloned in the first reaction to it, before the page is handed the response; an XMLHttpRequest
// body is its responseText (a string) or its Blob (immutable). An "arraybuffer" or "json" body is
// one object shared with the page, which its own listeners may rewrite before the hook's run:
// those are not captured. Bodies are read as text (a promise that resolves to a string looks
// nothing up on the way) and handed on as UTF-8. The relay in the application world and the
// program check the rest (frame, origins, patterns).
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
    var create = Object.create;
    var defineProperty = Object.defineProperty;
    var freeze = Object.freeze;
    function getter(proto, name) {
        return uncurry(Object.getOwnPropertyDescriptor(proto, name).get);
    }
    var indexOf = uncurry(String.prototype.indexOf);
    var startsWith = uncurry(String.prototype.startsWith);
    var endsWith = uncurry(String.prototype.endsWith);
    var then = uncurry(Promise.prototype.then);
    var dispatch = uncurry(EventTarget.prototype.dispatchEvent);
    var listen = uncurry(EventTarget.prototype.addEventListener);
    var encode = uncurry(TextEncoder.prototype.encode);
    var NativeCustomEvent = CustomEvent;
    var NativePromise = Promise;
    var doc = document;
    var encoder = new TextEncoder();

    // Each pattern as its parts between the '*'s, cut now.
    var watched = patterns.map(function (pattern) {
        return pattern.split('*');
    });
    // The address is the parts in order with anything between them: the first part begins it,
    // the last ends it, each other one is found after the one before.
    function matches(parts, address) {
        var count = parts.length;
        if (count === 1)
            return address === parts[0];
        var first = parts[0];
        var last = parts[count - 1];
        var end = address.length - last.length;
        if (end < first.length || !startsWith(address, first) || !endsWith(address, last))
            return false;
        var from = first.length;
        for (var i = 1; i < count - 1; ++i) {
            var at = indexOf(address, parts[i], from);
            if (at < 0 || at + parts[i].length > end)
                return false;
            from = at + parts[i].length;
        }
        return true;
    }
    function isWatched(address) {
        if (typeof address !== 'string')
            return false;
        for (var i = 0; i < watched.length; ++i) {
            if (matches(watched[i], address))
                return true;
        }
        return false;
    }

    // A property descriptor without a prototype, so that defining it reads only these fields.
    function dataField(value) {
        var field = create(null);
        field.value = value;
        field.writable = true;
        field.configurable = true;
        return field;
    }
    var nativeConstructor = dataField(NativePromise);
    function noop() {
    }
    // Waits for a native promise, with an own constructor that answers then()'s question.
    function whenFulfilled(promise, onFulfilled) {
        defineProperty(promise, 'constructor', nativeConstructor);
        then(promise, onFulfilled, noop);
    }

    // The event that hands a body on: its options and its detail are objects without a
    // prototype (the detail also frozen), so building, dispatching and cloning it into the
    // application world read only the fields set here.
    function hand(address, bytes) {
        try {
            var detail = create(null);
            detail.url = address;
            detail.body = bytes;
            var options = create(null);
            options.detail = freeze(detail);
            dispatch(doc, new NativeCustomEvent(eventName, options));
        } catch (e) {
        }
    }
    function handText(address, text) {
        hand(address, encode(encoder, text));
    }

    var nativeFetch = window.fetch;
    if (typeof nativeFetch === 'function') {
        var responseUrl = getter(Response.prototype, 'url');
        var responseType = getter(Response.prototype, 'type');
        var cloneResponse = uncurry(Response.prototype.clone);
        var responseText = uncurry(Response.prototype.text);
        // The first reaction to the fetch: the page has not been handed the response yet.
        var onResponse = function (response) {
            try {
                var address = responseUrl(response);
                if (responseType(response) === 'opaque' || !isWatched(address))
                    return;
                whenFulfilled(responseText(cloneResponse(response)), function (text) {
                    handText(address, text);
                });
            } catch (e) {
            }
        };
        window.fetch = function () {
            var pending = apply(nativeFetch, this, arguments);
            try {
                whenFulfilled(pending, onResponse);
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
                    handText(address, requestText(request));
                } else if (type === 'blob') {
                    var body = requestResponse(request);
                    if (body) {
                        whenFulfilled(blobText(body), function (text) {
                            handText(address, text);
                        });
                    }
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
