#include "common/web_origin.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(WebOrigin, ReadsSchemeHostAndPortAsBrowsersCompareThem)
{
    struct Case {
        const char* address;
        const char* origin;  // text(), or nullptr for none
    };
    const Case cases[] = {
        {"https://mms.pinduoduo.com", "https://mms.pinduoduo.com"},
        {"https://mms.pinduoduo.com/chat-merchant/index.html?r=0.1#top", "https://mms.pinduoduo.com"},
        {"HTTPS://MMS.Pinduoduo.COM:443/home", "https://mms.pinduoduo.com"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:80/", "http://127.0.0.1"},
        {"http://127.0.0.1:/x", "http://127.0.0.1"},
        {"http://[::1]:8080/x", "http://[::1]:8080"},
        {"http://[::1]/x", "http://[::1]"},
        {"http://host?x=1", "http://host"},
        {"http://host#x", "http://host"},
        // A user name is no part of the host; '\' ends the host like '/'.
        {"https://mms.pinduoduo.com@elsewhere.example/x", "https://elsewhere.example"},
        {"https://user:pass@mms.pinduoduo.com/x", "https://mms.pinduoduo.com"},
        {"https://elsewhere.example\\@mms.pinduoduo.com/x", "https://elsewhere.example"},
        {"https:\\\\elsewhere.example/x", "https://elsewhere.example"},
        // Not web addresses, or malformed.
        {"ftp://mms.pinduoduo.com/x", nullptr},
        {"file:///etc/passwd", nullptr},
        {"data:text/html,x", nullptr},
        {"javascript:alert(1)", nullptr},
        {"about:blank", nullptr},
        {"mms.pinduoduo.com/x", nullptr},
        {"https:/mms.pinduoduo.com", nullptr},
        {"https://", nullptr},
        {"https:///x", nullptr},
        {"https://:443/x", nullptr},
        {"https://host:65536/", nullptr},
        {"https://host:8o/", nullptr},
        {"https://[::1/x", nullptr},
        {"https://[::1]x/", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<WebOrigin> origin = webOriginOf(c.address);
        if (!c.origin) {
            EXPECT_FALSE(origin.has_value()) << c.address << " -> " << (origin ? origin->text() : "");
            continue;
        }
        ASSERT_TRUE(origin.has_value()) << c.address;
        EXPECT_EQ(origin->text(), c.origin) << c.address;
    }
}

TEST(WebOrigin, SameOriginNeedsTheSameSchemeHostAndPort)
{
    const WebOrigin platform = *webOriginOf("http://127.0.0.1:4711");
    EXPECT_TRUE(hasOrigin("http://127.0.0.1:4711/janus/api/new/userinfo", platform));
    EXPECT_TRUE(hasOrigin("HTTP://127.0.0.1:4711", platform));
    EXPECT_FALSE(hasOrigin("http://127.0.0.1:4712/janus/api/new/userinfo", platform));
    EXPECT_FALSE(hasOrigin("https://127.0.0.1:4711/", platform));
    EXPECT_FALSE(hasOrigin("http://localhost:4711/", platform));
    EXPECT_FALSE(hasOrigin("http://127.0.0.2:4711/?http://127.0.0.1:4711/", platform));
    EXPECT_FALSE(hasOrigin("data:,http://127.0.0.1:4711/", platform));
}
