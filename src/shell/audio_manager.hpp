#pragma once
// The one place the game plays sound: music on slot 0, one-shots mixed on top of it, long clips
// on pooled sources, with the sound and music switches in the settings store.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng::audio {
class AudioClip;
class AudioSource;
}  // namespace eng::audio

namespace game {

class AudioManager : public eng::Component {
public:
    static inline AudioManager* instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void PlayShortClip(const std::string& clipName);
    int PlayLongClip(const std::string& clipName, bool isloop);
    void PauseLongClip(const std::string& clipName);
    void StopLongClip(const std::string& clipName);
    void StopAllLongClip();
    // Stops the clip if a long-clip source holds it; silent otherwise (a scene's clean-up).
    void StopLongClipIfHeld(const std::string& clipName);
    void PauseAllLongClip();
    void StartAllLongClip();
    void PlayBGM(const std::string& clipName);
    void StopBGM();
    void PauseBGM();

    bool soundOn() const { return soundOn_; }
    void setSoundOn(bool v);
    bool musicOn() const { return musicOn_; }
    void setMusicOn(bool v);

    int shortClipKey = 1;
    // Tests look at the pool.
    const std::map<int, eng::audio::AudioSource*>& sources() const { return audioSources_; }

private:
    int longClipKey() const { return longClipKey_; }
    void setLongClipKey(int v);
    void setBgmKey(int v);

    bool soundOn_ = true;
    int longClipKey_ = 1;
    bool musicOn_ = true;
    int bgm_ = 1;
    std::map<std::string, const eng::audio::AudioClip*> soundDictionary_;
    std::map<int, eng::audio::AudioSource*> audioSources_;
    std::set<std::string> reported_;  // lines already logged
    void reportOnce(const std::string& line);
};

// Starts the scene's music in "Main".
class PlayBgm : public eng::Component {
public:
    std::string bgmClip;
    void Start() override;
    void Bgm();
};

// A scene's own long clips, stopped when the scene goes, however it is left (finished, the back
// button, the back key): the manager keeps long clips across loads on purpose, so without this a
// tap or a fryer left half-way sounds on in the menu. The music is not a long clip and goes on.
class SceneLongClips : public eng::Component {
public:
    std::vector<std::string> clips;
    void OnDestroy() override;
};

// Scene bindings for sounds.
class PlayClip : public eng::Component {
public:
    void PlayShortClip(std::string clipName);
    void PlayLongClipLoop(std::string clipName);
    void PlayLongClipDontLoop(std::string clipName);
    void StopLongClip(std::string name);
    void PauseLongClip(std::string name);
    void PauseAllLongClip();
    void StopAllLongClip();
};

}  // namespace game
