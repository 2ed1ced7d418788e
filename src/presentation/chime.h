#pragma once

namespace platform {
class SystemSound;
}

namespace presentation {

/// The two feedback sounds of a request's outcome. Main thread.
class Chime {
public:
    enum class Sound { success, failure };

    explicit Chime(platform::SystemSound &sound) : m_sound(sound) {}

    /// Plays the sound from its beginning, cutting it short when it still plays.
    void play(Sound sound);

private:
    platform::SystemSound &m_sound;
};

} // namespace presentation
