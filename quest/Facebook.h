#pragma once

#include "app/SingletonTemplate.h"

#include <memory>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

// The publishing interface of the meta-game: achievements posted to a
// social network. This game publishes nothing: every operation answers
// false, an empty text or nothing.
class WebPublisher {
public:
    virtual ~WebPublisher() = default;
    virtual void SetApplicationValue(int value) = 0;
    virtual void SetUserName(const std::wstring& name) = 0;
    virtual void Login() = 0;
    virtual void Logout() = 0;
    virtual bool IsLoggedIn() = 0;
    virtual void Update() = 0;
    virtual std::wstring Request(const std::wstring& address, const std::wstring& key, const std::wstring& value) = 0;
    virtual void Cancel() = 0;
    virtual void PostAchievement(const std::string& achievementId) = 0;
    virtual void Flush() = 0;
    virtual bool LoadState(const tinyxml2::XMLElement* game) = 0;
    virtual bool SaveState(tinyxml2::XMLElement* game) = 0;
    virtual void Reset() = 0;
    virtual bool CanPublish(const std::string& achievementId) = 0;
    virtual void OnGameRestart() = 0;
};

// The social-network publisher: "FacebookEnabled" chooses the
// implementation; both do nothing. The addresses a real one would open for
// logging in and out are built all the same.
class Facebook : public WebPublisher, public PublishedInstance<Facebook> {
public:
    // The implementation the setting chooses; the game's owner makes it and
    // publishes it (Instance) while it stands.
    static std::unique_ptr<Facebook> Make();
    // Setting "FacebookEnabled" (0) is not 0.
    static bool IsEnabled();

    Facebook();

    void SetApplicationValue(int) override {}
    void SetUserName(const std::wstring&) override {}
    void Login() override {}
    void Logout() override {}
    bool IsLoggedIn() override { return false; }
    void Update() override {}
    std::wstring Request(const std::wstring&, const std::wstring&, const std::wstring&) override { return {}; }
    void Cancel() override {}
    void PostAchievement(const std::string&) override {}
    void Flush() override {}
    bool LoadState(const tinyxml2::XMLElement*) override { return false; }
    bool SaveState(tinyxml2::XMLElement*) override { return false; }
    void Reset() override {}
    bool CanPublish(const std::string&) override { return false; }
    void OnGameRestart() override {}

    const std::wstring& GetLoginAddress() const { return loginAddress_; }
    const std::wstring& GetLogoutAddress() const { return logoutAddress_; }

    int32_t value = 0;
    std::wstring userName;

private:
    std::wstring loginAddress_;
    std::wstring logoutAddress_;
};

// Chosen when "FacebookEnabled" is not 0.
class Facebook_Windows : public Facebook {};
// Chosen otherwise.
class Facebook_Foo : public Facebook {};
