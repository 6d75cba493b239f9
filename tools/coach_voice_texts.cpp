// Writes the coach's motivation texts 0 to 27 of each language from the phrase bank, one file a clip:
// <out>/<code>/NN.txt, so that clip NN speaks text NN. The build speaks them with espeak-ng.
#include <cstdio>
#include <filesystem>
#include <string>

#include "coach/CoachDirector.h"
#include "coach/CoachPhrases.h"
#include "core/Loc.h"
#include "platform/store/AtomicFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: coach_voice_texts OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (int lang = 0; lang < jv::CoachPhrases::kLanguages; ++lang) {
        const auto& texts = jv::CoachPhrases::For("motivation", lang);
        const std::string code(jv::Loc::CodeOf(lang));
        std::error_code ec;
        std::filesystem::create_directories(out / code, ec);
        const int n = std::min(static_cast<int>(texts.size()), jv::CoachDirector::kVoiceTexts);
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d.txt", i);
            std::string error;
            if (!jv::WriteFileAtomic(out / code / name, texts[static_cast<size_t>(i)], &error)) {
                std::fprintf(stderr, "coach_voice_texts: %s\n", error.c_str());
                return 1;
            }
        }
    }
    return 0;
}
