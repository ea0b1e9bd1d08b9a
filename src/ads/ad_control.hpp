#pragma once
// The advertising policy: which network serves each ad kind, launch counting for the first
// network, remote switches. Built-in defaults, replaceable by a JSON document from the maker's
// configuration server (only when the command line asks: --remote-config).
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace game {

class AdControl : public eng::Component {
public:
    bool DEBUG = false;
    std::string default_url;  // the build's configuration host + "/app/ios_url2.json"
    std::string PackageName = "com.quilla.sunnyhop";
    std::string PackageVersion = "35";
    bool isCommentOpen = false;
    bool isChildMode = false;
    bool isShowMode = false;
    std::vector<std::string> ad_config{"0", "0", "0", "0"};
    std::vector<std::string> csjIdArray;
    bool fallback = false;
    bool admob_first = false;
    bool admob_banner_first = false;
    int admob_time = 1;
    int admob_banner_time = 1;
    std::string onlineParam;
    bool isIpad = false;
    static constexpr const char* otherAdmobBannerIdTag = "param7";
    static constexpr const char* otherAdmobBannerRateTag = "param9";
    static inline AdControl* instance = nullptr;
    std::string otherBannerId;
    float otherBannerRate = 0;

    // The offset the configuration server adds to every character it scrambles (a build
    // setting shared with the server).
    static int scrambleOffset;
    // Seconds before a silent server is given up.
    float requestTimeout = 10;

    AdControl();
    void Awake() override;
    void OnDestroy() override;

    void init();
    void LOG(const std::string& msg);
    bool showSplash() const { return ad_config.size() > 0 && ad_config[0] != "0"; }
    bool showAdmobBanner() const { return ad_config.size() > 1 && ad_config[1] == "0"; }
    bool showAdmobInter() const { return ad_config.size() > 2 && ad_config[2] == "0"; }
    bool showAdmobReward() const { return ad_config.size() > 3 && ad_config[3] == "0"; }
    bool isAdOpen() const { return true; }
    void setAdmobTime();
    eng::Routine RequestServer();

    // Look-ups in a parsed document. A member that is there but not a string throws BadValue.
    std::string getValue(const nlohmann::json& data, const std::string& key);
    float getFloat(const nlohmann::json& data, const std::string& key);
    std::string getAdConfig(const nlohmann::json& data, const std::string& key);
    std::string getAdmobConfig(const nlohmann::json& data, const std::string& key);
    std::string getBannerConfig(const nlohmann::json& data, const std::string& key);

    // The first document as served: parsed and applied (launches counted); returns the address
    // of the second document, empty when there is none or the first stopped early. Each failure
    // is one line.
    std::string applyFirst(const std::string& body);
    // The second document as served, scrambled.
    void applySecond(const std::string& body);

    // "%"-separated character codes, each raised by the offset; the text ends with "%".
    // Throws BadValue on a piece that is not a code.
    static std::string decrypt(const std::string& ssoToken);

    struct BadValue : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

private:
    std::string lookupWithDefault(const nlohmann::json& data, const std::string& defKey,
                                  const std::string& key, const std::string& overridePrefix, bool tablet);
    // Applies the first document (everything before the second request); throws BadValue.
    void apply(const nlohmann::json& data);
};

}  // namespace game
