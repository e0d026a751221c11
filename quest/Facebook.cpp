/*
 * Chooses between two publishers that do nothing, by a setting, and builds the login and logout
 * addresses in the base constructor, so both have them.
 */
#include "quest/Facebook.h"

#include "app/VarDB.h"

namespace {

const wchar_t* const kHost = L"https://www.facebook.com";
const wchar_t* const kApplicationId = L"482917305561284";

} // namespace

std::unique_ptr<Facebook> Facebook::Make()
{
    if (IsEnabled())
        return std::make_unique<Facebook_Windows>();
    return std::make_unique<Facebook_Foo>();
}

bool Facebook::IsEnabled() { return VarDB::Instance()->GetInt("FacebookEnabled", 0) != 0; }

Facebook::Facebook()
{
    // Each chain of + needs a std::wstring at its left, since two bare literals cannot be added.
    const std::wstring host = kHost;
    loginAddress_ = host + L"/dialog/oauth?" + L"scope=publish_stream&" + L"display=popup&" + L"client_id="
        + kApplicationId + L"&" + L"redirect_uri=" + host + L"/connect/login_success.html&" + L"response_type=token";
    logoutAddress_ = host + L"/logout.php?" + L"next=" + host + L"/connect/login_failure.html&" + L"access_token=";
}
