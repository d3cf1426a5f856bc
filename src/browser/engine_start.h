#pragma once

#include "common/random.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What the browser engine starts with, and the platform addresses built from the platform's
// base address (scheme and host, for example https://mms.pinduoduo.com).

inline constexpr std::string_view kBrowserLocale = "zh-CN";
inline constexpr std::string_view kAcceptLanguages = "zh-CN,zh";
inline constexpr std::string_view kChatPagePath = "/chat-merchant/index.html";
inline constexpr std::string_view kBackOfficePath = "/home";
// The paths of the three watched platform responses: user info, shop info, chat token.
inline constexpr std::string_view kUserInfoPath = "/janus/api/new/userinfo";
inline constexpr std::string_view kShopInfoPath = "/earth/api/mallInfo/commonMallInfo";
inline constexpr std::string_view kChatTokenPath = "/chats/getToken*";

// A fresh profile folder for this run: programDir/"User Data"/<24 random letters and digits>.
std::filesystem::path newProfileFolder(const std::filesystem::path& programDir);

// The text of a fraction as the page's script engine writes a number (shortest text that reads
// back as the same value), with a "0" put in front when it does not begin with "0".
std::string fractionText(double value);

// randomFractionText: a random fraction in [0, 1) as a text of exactly 17 characters. Values
// whose text has another length are drawn again, at most maxAttempts times; then the text is
// "0." and fifteen random digits. The draws come from random (draw: the fractions instead).
inline constexpr int kFractionAttempts = 200;
std::string randomFractionText(RandomSource& random = systemRandom());
std::string randomFractionText(const std::function<double()>& draw, int maxAttempts = kFractionAttempts,
                               RandomSource& random = systemRandom());

// The platform's host with its port, taken from the base address ("mms.pinduoduo.com").
std::string platformHost(std::string_view platformUrl);

// base + "/chat-merchant/index.html?r=" + fraction.
std::string chatAddress(std::string_view platformUrl, std::string_view fraction);
std::string chatAddress(std::string_view platformUrl);
// base + "/home".
std::string backOfficeAddress(std::string_view platformUrl);

// The three watched platform responses, in the order they are registered: user info, shop
// info, chat token (the platform's origin + path; only the token's pattern ends in "*").
std::vector<std::string> watchedResponsePatterns(std::string_view platformUrl);

} // namespace korvane
