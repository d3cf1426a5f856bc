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
// program check the rest (frame, origins, patterns, what the answer holds).
//
// Only a whole answer of the platform is handed on: one to a GET or a POST (the methods the
// platform answers with its data; a HEAD's answer is empty), with a 2xx status, and decoded as
// the platform encodes it, UTF-8. fetch always reads a body as UTF-8; an XMLHttpRequest decodes
// its text as the page may ask (overrideMimeType), so a request whose decoding the page overrode
// is not captured, and the text of any other must give back, as UTF-8, exactly as many bytes as
// the response carried (the load event's count, which the page cannot set): a decoding the page
// chose through a native function of another frame, or the server's own charset, fails that.
//
// The engine keeps a fetch whose response body the page never reads open until the page goes,
// and its buffers live in the program's own process (the network service runs there). Pages
// fire tracking requests and never read their answers, so the hook reads a copy of every
// readable fetch response to its end and drops it, up to kDrainLimit bytes: the rest of a larger
// body, or of a stream that never ends, is left alone.
//
// The file evaluates to a function; the program calls it with the watched patterns and the
// name of the event that the relay in the application world listens to.
(function (patterns, eventName) {
    'use strict';
    var kDrainLimit = 1048576;

    // uncurry(f)(self, a, b) calls f with self as this, looking nothing up when it runs.
    var uncurry = Function.prototype.bind.bind(Function.prototype.call);
    var apply = Reflect.apply;
    var create = Object.create;
    var defineProperty = Object.defineProperty;
    var freeze = Object.freeze;
    var getPrototypeOf = Object.getPrototypeOf;
    function getter(proto, name) {
        return uncurry(Object.getOwnPropertyDescriptor(proto, name).get);
    }
    var toText = String;
    var indexOf = uncurry(String.prototype.indexOf);
    var startsWith = uncurry(String.prototype.startsWith);
    var endsWith = uncurry(String.prototype.endsWith);
    var toUpperCase = uncurry(String.prototype.toUpperCase);
    var then = uncurry(Promise.prototype.then);
    var dispatch = uncurry(EventTarget.prototype.dispatchEvent);
    var listen = uncurry(EventTarget.prototype.addEventListener);
    var encode = uncurry(TextEncoder.prototype.encode);
    var byteCount = getter(getPrototypeOf(Uint8Array.prototype), 'length');
    var weakGet = uncurry(WeakMap.prototype.get);
    var weakSet = uncurry(WeakMap.prototype.set);
    var NativeCustomEvent = CustomEvent;
    var NativePromise = Promise;
    var NativeWeakMap = WeakMap;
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
    // The platform's answer with its data: to a GET or a POST, with a 2xx status.
    function isAnswer(method, status) {
        return (method === 'GET' || method === 'POST') && status >= 200 && status < 300;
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
        if (text.length)
            hand(address, encode(encoder, text));
    }

    var nativeFetch = window.fetch;
    if (typeof nativeFetch === 'function') {
        var NativeRequest = Request;
        var requestMethod = getter(Request.prototype, 'method');
        var responseUrl = getter(Response.prototype, 'url');
        var responseType = getter(Response.prototype, 'type');
        var responseStatus = getter(Response.prototype, 'status');
        var responseBody = getter(Response.prototype, 'body');
        var cloneResponse = uncurry(Response.prototype.clone);
        var responseText = uncurry(Response.prototype.text);
        var readerOf = uncurry(ReadableStream.prototype.getReader);
        var readChunk = uncurry(ReadableStreamDefaultReader.prototype.read);
        var cancelReading = uncurry(ReadableStreamDefaultReader.prototype.cancel);

        // Reads a copy of the response to its end (or to the limit) and drops what it read.
        var drain = function (copy) {
            var reader = readerOf(responseBody(copy));
            var taken = 0;
            var next = function () {
                whenFulfilled(readChunk(reader), function (chunk) {
                    try {
                        if (chunk.done)
                            return;
                        taken += byteCount(chunk.value);
                        if (taken > kDrainLimit)
                            whenFulfilled(cancelReading(reader), noop);
                        else
                            next();
                    } catch (e) {
                    }
                });
            };
            next();
        };
        // The first reaction to the fetch: the page has not been handed the response yet.
        var onResponse = function (response, method) {
            try {
                // An opaque response has no body a script can read; a HEAD's or a 204's none at all.
                var type = responseType(response);
                if (type === 'opaque' || type === 'opaqueredirect' || responseBody(response) === null)
                    return;
                var copy = cloneResponse(response);
                var address = responseUrl(response);
                if (isWatched(address) && isAnswer(method, responseStatus(response))) {
                    whenFulfilled(responseText(copy), function (text) {
                        handText(address, text);
                    });
                } else {
                    drain(copy);
                }
            } catch (e) {
            }
        };
        window.fetch = function () {
            // The request is made here, once, from what the page passed: the method read from it
            // is the one fetch sends, whatever the page's objects would answer a second time.
            // Where it cannot be made, fetch is handed the page's arguments and rejects them itself.
            var request = null;
            try {
                if (arguments.length > 0)
                    request = new NativeRequest(arguments[0], arguments[1]);
            } catch (e) {
            }
            var pending = request ? apply(nativeFetch, this, [request]) : apply(nativeFetch, this, arguments);
            try {
                if (request) {
                    var method = requestMethod(request);
                    whenFulfilled(pending, function (response) {
                        onResponse(response, method);
                    });
                }
            } catch (e) {
            }
            return pending;
        };
    }

    var proto = window.XMLHttpRequest && XMLHttpRequest.prototype;
    if (proto) {
        var nativeOpen = proto.open;
        var nativeSend = proto.send;
        var nativeOverride = proto.overrideMimeType;
        var requestState = getter(proto, 'readyState');
        var requestStatus = getter(proto, 'status');
        var requestUrl = getter(proto, 'responseURL');
        var requestType = getter(proto, 'responseType');
        var requestText = getter(proto, 'responseText');
        var requestResponse = getter(proto, 'response');
        var loadedBytes = getter(ProgressEvent.prototype, 'loaded');
        var blobText = uncurry(Blob.prototype.text);
        // Per request: the method it was opened with; whether the page chose its decoding.
        var methods = new NativeWeakMap();
        var overridden = new NativeWeakMap();

        var onLoad = function (request, event) {
            try {
                // The engine's own load event, whose count of bytes the page cannot set.
                if (event.isTrusted !== true || requestState(request) !== 4)
                    return;
                var address = requestUrl(request);
                if (!isWatched(address) || weakGet(overridden, request) === true
                    || !isAnswer(weakGet(methods, request), requestStatus(request)))
                    return;
                var type = requestType(request);
                if (type === '' || type === 'text') {
                    var bytes = encode(encoder, requestText(request));
                    var length = byteCount(bytes);
                    if (length > 0 && length === loadedBytes(event))
                        hand(address, bytes);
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
        proto.open = function (method) {
            // The method is made a text once, here: native open and the hook read the same one.
            if (arguments.length > 0 && typeof method !== 'symbol')
                arguments[0] = toText(method);
            var result = apply(nativeOpen, this, arguments);
            try {
                weakSet(methods, this, toUpperCase(arguments[0]));
            } catch (e) {
            }
            return result;
        };
        proto.overrideMimeType = function () {
            try {
                weakSet(overridden, this, true);
            } catch (e) {
            }
            return apply(nativeOverride, this, arguments);
        };
        proto.send = function () {
            var request = this;
            try {
                listen(request, 'load', function (event) {
                    onLoad(request, event);
                });
            } catch (e) {
            }
            return apply(nativeSend, this, arguments);
        };
    }
})
