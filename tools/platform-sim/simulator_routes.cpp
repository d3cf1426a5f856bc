/*
 * Registers on an httplib server every route the simulator answers: the embedded pages and assets,
 * the three platform responses, the calls the chat page makes under /sim/page/, the control API
 * under /sim/control/, and a catch-all for pages a test put up. The handlers capture the shared
 * SimulatorState by reference, so that state must outlive the server. Most JSON routes go through
 * jsonHandler, which turns a RequestError thrown by the field helpers into its status and an
 * {"error": message} body. installSimulatorRoutes registers the groups in a fixed order so that
 * the catch-all GET route comes last.
 */
#include "platform-sim/simulator_routes.h"

#include "platform-sim/embedded_files.h"
#include "platform-sim/simulator_state.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

namespace korvane {

namespace {

using Json = nlohmann::json;
using httplib::Request;
using httplib::Response;

constexpr const char* kJson = "application/json";
// The longest outage the control API makes.
constexpr int kLongestOutageSeconds = 3600;

// A control or page request that cannot be carried out: answered with its status and message.
struct RequestError : std::runtime_error {
    // Only jsonHandler catches this; thrown anywhere else it reaches the server's exception
    // handler as a plain 500.
    RequestError(int status, const std::string& message) : std::runtime_error(message), status(status) { }
    int status;
};

std::string contentTypeOf(std::string_view name)
{
    // The extension is the text after the last dot, so "a.min.js" gives "js"; a name without a dot
    // gives "", and the match is case-sensitive, so "LOGO.PNG" falls through to
    // application/octet-stream.
    const auto dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (extension == "html")
        return "text/html; charset=utf-8";
    if (extension == "js")
        return "text/javascript; charset=utf-8";
    if (extension == "css")
        return "text/css; charset=utf-8";
    if (extension == "png")
        return "image/png";
    if (extension == "csv")
        return "text/csv; charset=utf-8";
    return "application/octet-stream";
}

void serveFile(Response& res, std::string_view name)
{
    // A name not in the embedded table is answered 404 with no body.
    const EmbeddedFile* file = findEmbeddedFile(kEmbeddedFiles, kEmbeddedFileCount, name);
    if (!file) {
        res.status = 404;
        return;
    }
    res.set_content(reinterpret_cast<const char*>(file->data), file->size, contentTypeOf(name));
}

Json parseObject(const Request& req)
{
    // Parsing with exceptions off turns bad syntax into a discarded value, which is not an object.
    // An empty body, broken JSON and valid JSON such as an array therefore all give the same 400.
    Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object())
        throw RequestError(400, "the body must be a JSON object");
    return body;
}

std::string textField(const Json& body, const char* key, bool required = false)
{
    // Absent means an empty string unless required. Present but not a string is a 400 even for
    // optional fields. Required checks presence only, so "" passes, and callers that need a
    // non-empty value check it themselves.
    const auto it = body.find(key);
    if (it == body.end()) {
        if (required)
            throw RequestError(400, std::string("missing text field: ") + key);
        return {};
    }
    if (!it->is_string())
        throw RequestError(400, std::string("not a text: ") + key);
    return it->get<std::string>();
}

template<typename Integer>
std::optional<Integer> integerField(const Json& body, const char* key)
{
    const auto it = body.find(key);
    // A null counts as absent. A number with a fraction, such as 1.5, or a quoted number is a 400.
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer())
        throw RequestError(400, std::string("not an integer: ") + key);
    return it->get<Integer>();
}

bool boolField(const Json& body, const char* key)
{
    const auto it = body.find(key);
    // Always required: an absent key and a non-boolean value, including 0 or "true", give the same
    // 400.
    if (it == body.end() || !it->is_boolean())
        throw RequestError(400, std::string("missing true or false: ") + key);
    return it->get<bool>();
}

// The path of an extra page: absolute, and not one of the simulator's own addresses.
std::string extraPagePath(const Request& req)
{
    const std::string path = req.get_param_value("path");
    // rfind with position 0 is a starts-with test: "/offer.html" passes, "/sim/x" and "offer.html"
    // are refused, and "/sim" without the trailing slash passes.
    if (path.empty() || path.front() != '/' || path.rfind("/sim/", 0) == 0)
        throw RequestError(400, "path must begin with / and lie outside /sim/");
    return path;
}

PlatformApi apiFromQuery(const Request& req)
{
    // The query parameter must be one of the three paths exactly, for example
    // ?path=/chats/getToken; anything else, including an absent parameter, is a 404.
    const auto api = platformApiFromPath(req.get_param_value("path"));
    if (!api)
        throw RequestError(404, "path must name one of the three platform responses");
    return *api;
}

Json chatTexts(const std::vector<ChatText>& texts)
{
    Json list = Json::array();
    for (const ChatText& text : texts) {
        // Times go out as whole milliseconds since the system_clock epoch.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(text.time.time_since_epoch());
        list.push_back({{"buyerId", text.buyerId}, {"text", text.text}, {"time", ms.count()}});
    }
    return list;
}

void reply(Response& res, const Json& json)
{
    // The replace handler turns invalid UTF-8 in texts taken from requests into U+FFFD; with the
    // default strict handler, dump would throw, and the request would end in a 500.
    res.set_content(json.dump(-1, ' ', false, Json::error_handler_t::replace), kJson);
}

// Wraps a JSON handler: a RequestError becomes its status with {"error": message}.
httplib::Server::Handler jsonHandler(std::function<Json(const Request&)> handler)
{
    // On success the status stays at httplib's default of 200.
    return [handler = std::move(handler)](const Request& req, Response& res) {
        try {
            reply(res, handler(req));
        } catch (const RequestError& error) {
            res.status = error.status;
            reply(res, Json{{"error", error.what()}});
        }
    };
}

void installPages(httplib::Server& server, SimulatorState& state)
{
    // The load is counted before the file lookup, so it is counted even when the file cannot be
    // served.
    server.Get("/chat-merchant/index\\.html", [&state](const Request&, Response& res) {
        state.countChatPageLoad();
        serveFile(res, "chat.html");
    });
    server.Get("/home", [](const Request&, Response& res) { serveFile(res, "home.html"); });
    server.Get("/popup-target", [](const Request&, Response& res) { serveFile(res, "popup-target.html"); });
    server.Get("/logo\\.png", [](const Request&, Response& res) { serveFile(res, "logo.png"); });
    // The capture allows only letters, digits, _ and -, plus a js or css extension, so a path with
    // slashes or "..", such as /assets/../x.js, never matches.
    server.Get("/assets/([A-Za-z0-9_-]+\\.(js|css))",
               [](const Request& req, Response& res) { serveFile(res, req.matches[1].str()); });
    // The suggested file name carries path parts, as a hostile server might send them.
    server.Get("/download/report\\.csv", [](const Request&, Response& res) {
        serveFile(res, "report.csv");
        // The header is set after the content, so even a 404 from serveFile carries it.
        res.set_header("Content-Disposition", "attachment; filename=\"../../report.csv\"");
    });
}

// A request body the platform cannot read: there is one, and it is no JSON object.
bool isUnreadableRequest(const Request& req)
{
    // A request with no body counts as readable, so every GET passes; a body such as "[]" or "x"
    // is refused.
    return !req.body.empty() && !Json::parse(req.body, nullptr, false).is_object();
}

void installPlatformApi(httplib::Server& server, SimulatorState& state,
                        const std::function<std::string()>& baseUrl)
{
    for (const PlatformApi api : {PlatformApi::UserInfo, PlatformApi::MallInfo, PlatformApi::ChatToken}) {
        // Each of the three handlers captures its own api by value and a copy of baseUrl; only
        // state is shared by reference.
        const auto handler = [&state, baseUrl, api](const Request& req, Response& res) {
            // The wait comes first and is given the arrival time, so the delay counts from when
            // the request came in. Refused requests wait too. The wait holds this server worker
            // thread.
            state.waitForApiDelay(api, std::chrono::steady_clock::now());
            if (isUnreadableRequest(req)) {
                // The platform refuses it, with an answer that says so.
                res.status = 400;
                reply(res, Json{{"success", false}, {"error_code", 40001}, {"error_msg", "参数错误"}});
            } else {
                // baseUrl() is called for every answer, so a generated body carries the address
                // current at that moment.
                res.set_content(state.apiBody(api, baseUrl()), kJson);
            }
            // Recorded after the answer is built, for refused requests as well, so apiAnswers
            // lists every answer of the API.
            state.recordApiAnswer(api);
        };
        const std::string pattern(platformApiPath(api));
        // The same handler answers both GET and POST on the API's path.
        server.Get(pattern, handler);
        server.Post(pattern, handler);
    }
}

// What the chat page itself calls: its state, the replies it sends, the login form.
void installPageCalls(httplib::Server& server, SimulatorState& state)
{
    server.Get("/sim/page/state", [&state](const Request& req, Response& res) {
        // An absent "selected" query parameter is passed on as an empty string.
        res.set_content(state.pageStateJson(req.get_param_value("selected")), kJson);
    });
    server.Post("/sim/page/reply", jsonHandler([&state](const Request& req) {
                    const Json body = parseObject(req);
                    const std::string buyerId = textField(body, "buyerId", true);
                    const std::string text = textField(body, "text", true);
                    return Json{{"ok", true}, {"rev", state.recordReply(buyerId, text)}};
                }));
    // A buyer who writes as the page measures an item (newcomerWhenMeasured): already on top of
    // that page's list, recorded here.
    server.Post("/sim/page/newcomer", jsonHandler([&state](const Request& req) {
                    const Json body = parseObject(req);
                    const std::string id = textField(body, "id", true);
                    // Short-circuit: buyerWrites runs only once addBuyer has accepted the id, and
                    // addBuyer fails only for an empty id. Nickname and text may be absent and are
                    // then empty. The 180 seconds match what newcomerWhenMeasured promises.
                    if (!state.addBuyer(id, textField(body, "nickname")) || !state.buyerWrites(id, textField(body, "text"), 180))
                        throw RequestError(400, "empty buyer id");
                    return Json{{"ok", true}};
                }));
    // A tracking report, as the platform's pages send with what the merchant does: the page never
    // reads the answer.
    server.Post("/sim/page/track", jsonHandler([&state](const Request&) {
                    // The body is never read, so any report, even an empty or broken one, is
                    // counted and answered.
                    state.countTrackingReport();
                    return Json{{"success", true}};
                }));
    server.Post("/sim/page/login", jsonHandler([&state](const Request& req) {
                    const std::string user = textField(parseObject(req), "user", true);
                    if (user.empty())
                        throw RequestError(400, "empty user name");
                    // The logo and token are left empty, so the defaults described on
                    // MerchantProfile apply. For user "demo" the shop is "demo的店铺", with a fixed
                    // phone and mall id.
                    state.signIn(MerchantProfile{user, user + "的店铺", {}, "13800000000", 100000001, {}});
                    return Json{{"ok", true}};
                }));
}

void installControl(httplib::Server& server, SimulatorState& state,
                    const std::function<void(std::chrono::milliseconds)>& goOfflineFor)
{
    server.Post("/sim/control/sign-in", jsonHandler([&state](const Request& req) {
                    const Json body = parseObject(req);
                    MerchantProfile profile;
                    // user and shop must be present but may be empty. mallId, when absent or null,
                    // becomes 0; an absent logo or token stays empty, so its default applies.
                    profile.userName = textField(body, "user", true);
                    profile.shopName = textField(body, "shop", true);
                    profile.logoUrl = textField(body, "logo");
                    profile.phone = textField(body, "phone");
                    profile.mallId = integerField<std::int64_t>(body, "mallId").value_or(0);
                    profile.chatToken = textField(body, "token");
                    state.signIn(std::move(profile));
                    return Json{{"ok", true}};
                }));
    server.Post("/sim/control/sign-out", jsonHandler([&state](const Request&) {
                    state.signOut();
                    return Json{{"ok", true}};
                }));
    server.Post("/sim/control/buyers", jsonHandler([&state](const Request& req) {
                    const Json body = parseObject(req);
                    // id must be present, and an empty id is refused by addBuyer; nickname may be
                    // absent.
                    if (!state.addBuyer(textField(body, "id", true), textField(body, "nickname")))
                        throw RequestError(400, "empty buyer id");
                    return Json{{"ok", true}};
                }));
    server.Post("/sim/control/messages", jsonHandler([&state](const Request& req) {
                    const Json body = parseObject(req);
                    // secondsLeft, when absent or null, is 180; a non-integer is a 400.
                    const int secondsLeft = integerField<int>(body, "secondsLeft").value_or(180);
                    if (!state.buyerWrites(textField(body, "buyerId", true), textField(body, "text", true),
                                           secondsLeft))
                        throw RequestError(404, "unknown buyer");
                    return Json{{"ok", true}};
                }));
    server.Get("/sim/control/messages",
               jsonHandler([&state](const Request&) { return Json{{"messages", chatTexts(state.buyerMessages())}}; }));
    server.Get("/sim/control/replies",
               jsonHandler([&state](const Request&) { return Json{{"replies", chatTexts(state.replies())}}; }));
    server.Get("/sim/control/page-loads",
               jsonHandler([&state](const Request&) { return Json{{"count", state.chatPageLoads()}}; }));
    server.Post("/sim/control/today-count", jsonHandler([&state](const Request& req) {
                    // An absent or null count gives nullopt, which drops the override, so the
                    // listed count applies again.
                    state.setTodayCount(integerField<int>(parseObject(req), "count"));
                    return Json{{"ok", true}};
                }));
    server.Post("/sim/control/error", jsonHandler([&state](const Request& req) {
                    // An absent text gives an empty one, which clears the error.
                    state.showError(textField(parseObject(req), "text"));
                    return Json{{"ok", true}};
                }));
    server.Post("/sim/control/today-tab", jsonHandler([&state](const Request& req) {
                    state.setTodayTabActiveAtStart(boolField(parseObject(req), "active"));
                    return Json{{"ok", true}};
                }));
    server.Post("/sim/control/reload-page", jsonHandler([&state](const Request& req) {
                    // "at" is required; a name other than the five moment names is a 400.
                    const std::optional<PageReload> moment = pageReloadFromName(textField(parseObject(req), "at", true));
                    if (!moment)
                        throw RequestError(400, "at: click, typing, enter, sent or sending");
                    state.reloadPageOnce(*moment);
                    return Json{{"ok", true}};
                }));
    server.Post("/sim/control/list-order", jsonHandler([&state](const Request& req) {
                    const std::optional<ListOrder> order = listOrderFromName(textField(parseObject(req), "order", true));
                    if (!order)
                        throw RequestError(400, "order: first-message or latest-first");
                    state.setListOrder(*order);
                    return Json{{"ok", true}};
                }));
    server.Post("/sim/control/item-click", jsonHandler([&state](const Request& req) {
                    const Json body = parseObject(req);
                    // The click name is checked before the buyer, so a bad name is a 400 even for
                    // an unknown buyer.
                    const std::optional<ItemClick> click = itemClickFromName(textField(body, "click", true));
                    if (!click)
                        throw RequestError(400, "click: opens, covered or ignored");
                    if (!state.setItemClick(textField(body, "buyerId", true), *click))
                        throw RequestError(404, "unknown buyer");
                    return Json{{"ok", true}};
                }));
    server.Post("/sim/control/newcomer-on-measure", jsonHandler([&state](const Request& req) {
                    const Json body = parseObject(req);
                    const std::string id = textField(body, "id", true);
                    // An empty id is refused here, since newcomerWhenMeasured has no result to
                    // report it.
                    if (id.empty())
                        throw RequestError(400, "empty buyer id");
                    state.newcomerWhenMeasured(id, textField(body, "nickname"), textField(body, "text", true));
                    return Json{{"ok", true}};
                }));
    // The body is taken byte for byte (a zero byte, any encoding), so it is not JSON.
    server.Put("/sim/control/api-body", jsonHandler([&state](const Request& req) {
                   // Even an empty body replaces the generated response; only DELETE goes back to
                   // it.
                   state.setApiBody(apiFromQuery(req), req.body);
                   return Json{{"ok", true}};
               }));
    server.Delete("/sim/control/api-body", jsonHandler([&state](const Request& req) {
                      state.setApiBody(apiFromQuery(req), std::nullopt);
                      return Json{{"ok", true}};
                  }));
    server.Post("/sim/control/api-delay", jsonHandler([&state](const Request& req) {
                    const PlatformApi api = apiFromQuery(req);
                    const std::optional<int> ms = integerField<int>(parseObject(req), "ms");
                    // An absent or null ms is refused as well; 0 is allowed and means no delay.
                    if (!ms || *ms < 0 || *ms > kLongestOutageSeconds * 1000)
                        throw RequestError(400, "ms must be a whole number from 0 to 3600000");
                    state.setApiDelay(api, std::chrono::milliseconds(*ms));
                    return Json{{"ok", true}};
                }));
    server.Get("/sim/control/api-answers", jsonHandler([&state](const Request& req) {
                   Json times = Json::array();
                   for (const auto time : state.apiAnswers(apiFromQuery(req)))
                       times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
                   return Json{{"times", times}};
               }));
    // Answered first; the outage begins once the answer is on its way.
    server.Post("/sim/control/offline", jsonHandler([goOfflineFor](const Request& req) {
                    const std::optional<int> seconds = integerField<int>(parseObject(req), "seconds");
                    // An absent value, 0, or more than an hour is refused before anything goes
                    // offline.
                    if (!seconds || *seconds < 1 || *seconds > kLongestOutageSeconds)
                        throw RequestError(400, "seconds must be a whole number from 1 to 3600");
                    goOfflineFor(std::chrono::seconds(*seconds));
                    return Json{{"ok", true}};
                }));
    server.Put("/sim/control/page", jsonHandler([&state](const Request& req) {
                   // The request's own Content-Type becomes the page's content type; without one,
                   // the page is served as UTF-8 HTML.
                   std::string type = req.get_header_value("Content-Type");
                   if (type.empty())
                       type = "text/html; charset=utf-8";
                   state.setExtraPage(extraPagePath(req), ExtraPage{std::move(type), req.body});
                   return Json{{"ok", true}};
               }));
    server.Delete("/sim/control/page", jsonHandler([&state](const Request& req) {
                      // The path must pass the same check as for PUT; removing a path with no page
                      // is still answered ok.
                      state.setExtraPage(extraPagePath(req), std::nullopt);
                      return Json{{"ok", true}};
                  }));
}

// The pages a test put up, at any path nothing above serves; registered last.
void installExtraPages(httplib::Server& server, SimulatorState& state)
{
    // ".*" matches every GET path, and httplib tries GET routes in registration order, so this
    // answers only what no earlier route took. req.path carries no query string, so queries do not
    // affect the lookup.
    server.Get(".*", [&state](const Request& req, Response& res) {
        const std::optional<ExtraPage> page = state.extraPage(req.path);
        if (!page) {
            res.status = 404;
            return;
        }
        // Only pages put up by a test carry this header; the simulator's own pages and responses
        // do not.
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_content(page->body, page->contentType);
    });
}

} // namespace

void installSimulatorRoutes(httplib::Server& server, SimulatorState& state, SimulatorHooks hooks)
{
    // Order matters only for GET: installExtraPages must stay last, or its catch-all would shadow
    // the routes after it.
    installPages(server, state);
    installPlatformApi(server, state, hooks.baseUrl);
    installPageCalls(server, state);
    installControl(server, state, hooks.goOfflineFor);
    installExtraPages(server, state);
    // Any exception that no handler catches, such as one from the state, becomes this fixed 500
    // body, and the exception is dropped.
    server.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("{\"error\":\"internal error\"}", kJson);
    });
}

} // namespace korvane
