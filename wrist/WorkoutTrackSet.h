#pragma once
// The game's own music: the tracks that ship with it (synthesised at build time by tools/workout_tracks)
// and the artists of those tracks, which the music player's similarity rule and short labels know.
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace jv {

struct WorkoutTrackSet {
    struct Track {
        std::string_view file;  // file name in the resources folder "WorkoutTracks"
        std::string_view name;  // the clip's name: "NN - Title - Artist" or "Artist - Title"
        unsigned seed;          // the synthesiser's seed
        float bpm;
        int rootNote;           // MIDI note of the key's root
    };

    // Artists looked for anywhere after the separator, in this order; their key is the name in capitals.
    static constexpr std::array<std::string_view, 3> TrailingArtists{"Nova Pulse", "Kite Harbor", "Marlo Vance"};
    // The one artist whose names lead with the artist, and the band that does too, in both its forms.
    static constexpr std::string_view LeadingArtist = "Tessa Rune";
    static constexpr std::string_view LeadingBand = "Neon/Tide";
    static constexpr std::string_view LeadingBandPlain = "NeonTide";

    static constexpr std::array<Track, 11> Tracks{{
        {"track01.ogg", "01 - Stride On - Nova Pulse", 101u, 164.0f, 45},
        {"track02.ogg", "02 - Asphalt - Kite Harbor", 202u, 158.0f, 40},
        {"track03.ogg", "03 - Second Wind - Marlo Vance", 303u, 170.0f, 43},
        {"track04.ogg", "04 - City Lights - Nova Pulse feat. Ilsa Grey", 404u, 162.0f, 38},
        {"track05.ogg", "05 - Harbour Run - Kite Harbor", 505u, 166.0f, 41},
        {"track06.ogg", "06 - Tempo Climb - Marlo Vance", 606u, 172.0f, 46},
        {"track07.ogg", "07 - Blue Hour - Orla Finch", 707u, 154.0f, 36},
        {"track08.ogg", "Tessa Rune - Open Road", 808u, 160.0f, 42},
        {"track09.ogg", "Tessa Rune - Night Interval", 909u, 168.0f, 39},
        {"track10.ogg", "Neon/Tide - Pacer Heart", 1010u, 174.0f, 44},
        {"track11.ogg", "NeonTide - Last Kilometre", 1111u, 160.0f, 37},
    }};

    static constexpr float kSeconds = 60.0f;
    static constexpr int kFrequency = 44100;

    // The resources folder "WorkoutTracks".
    static std::filesystem::path Folder();
    // The shipped tracks as streamed clips named after their tracks, in table order; tracks whose file is
    // missing or unreadable are left out with a warning.
    static std::vector<Ref<AudioClip>> LoadClips();
};

} // namespace jv
