#include "app/DeckReport.h"

#include <algorithm>

#include "platform/text/RichText.h"
#include "platform/xr/SimulatedHeadset.h"
#include "wrist/SideDeck.h"

namespace jv::app {

ScheduledPresses::ScheduledPresses(const Options& o) : keys_(o.presses), deckOpen_(o.deckOpen) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Options::Press& a, const Options::Press& b) { return a.seconds < b.seconds; });
}

void ScheduledPresses::Frame(float gameSeconds) {
    // A tap is released again at once: the frame reads one press, and a second press of the key comes later.
    while (!keys_.empty() && keys_.front().seconds <= gameSeconds) {
        const Options::Press p = keys_.front();
        keys_.erase(keys_.begin());
        if (p.until < 0.0f) {
            InputFeed::Tap(static_cast<Key>(p.key));
            continue;
        }
        InputFeed::Press(static_cast<Key>(p.key));
        held_.push_back(p);
    }
    // A held key comes up in the frame that starts at or after its end.
    for (size_t i = held_.size(); i-- > 0;)
        if (held_[i].until <= gameSeconds) {
            InputFeed::Release(static_cast<Key>(held_[i].key));
            held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    if (deckOpen_ && *deckOpen_ <= gameSeconds) {
        Headset().Tap(Handedness::Left, ControllerButton::Y);
        deckOpen_.reset();
    }
}

void ReportDeck(nlohmann::json& out) {
    const SideDeck* deck = SideDeck::Instance();
    if (!deck) return;
    out["deck_open"] = deck->IsOpen();
    out["deck_page"] = deck->page;
    out["deck_kind"] = SideDeck::KindName(deck->Kind());
    out["deck_header"] = deck->header ? StripRichText(deck->header->text()) : std::string();
    nlohmann::json seen = nlohmann::json::array();
    for (SideDeck::PageKind k : deck->pagesSeen()) seen.push_back(SideDeck::KindName(k));
    out["deck_pages_seen"] = seen;
    out["tips_shown"] = deck->tipsShown();
}

} // namespace jv::app
