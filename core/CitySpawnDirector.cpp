/*
 * Chooses where the runner starts and moves the rig there. On waking, the director registers
 * itself as the single instance and, if allowed and given spots, draws one whose index is not in
 * the stored history. It then publishes district and position in per-engine statics, writes the
 * index to the preferences and teleports the rig, followed by the coach. The history holds indices
 * rather than places, so it only makes sense against a spot list whose order stays the same
 * between runs.
 */
#include "core/CitySpawnDirector.h"

#include <charconv>

#include "core/GaitLocomotion.h"
#include "core/RunLinks.h"
#include "platform/math/Mathf.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"

namespace jv {

JV_REGISTER_COMPONENT(CitySpawnDirector);

namespace {

constexpr const char* kDefaultDistrict = "Piazza Centrale";
constexpr Vector3 kDefaultPosition{-23.0f, 0.23f, 310.0f};

// The district and position are kept apart from the instance, so they can still be read after the
// director is destroyed.
EngineStatic<Ref<CitySpawnDirector>> s_instance;
EngineStatic<std::string> s_district{std::string(kDefaultDistrict)};
EngineStatic<Vector3> s_position{kDefaultPosition};

// A whole decimal number, surrounding blanks allowed, as the stored history was written by hand at times.
bool ParseWhole(std::string_view piece, int& out) {
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    // std::from_chars does not accept a leading plus, so it is removed first.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return false;
    const auto r = std::from_chars(piece.data(), piece.data() + piece.size(), out);
    // The number must fill the whole piece: "12" passes, while "12x" and a value too large for int
    // are rejected.
    return r.ec == std::errc() && r.ptr == piece.data() + piece.size();
}

} // namespace

const std::vector<CitySpawnDirector::SpawnPoint>& CitySpawnDirector::BuiltInSpawnPoints() {
    // Stored history refers to these rows by index, so append new spots at the end; inserting or
    // reordering makes saved indices point at other places.
    static const std::vector<SpawnPoint> rows = {
        {"Piazza Centrale", {-23.0f, 0.23f, 310.0f}, 278.5f},
        {"Quartiere Sud-Est", {44.5f, 0.15f, -165.5f}, 39.8f},
        {"Viale Nord-Est", {380.5f, 0.15f, 349.5f}, 90.0f},
        {"Corso Centrale", {-39.5f, 0.15f, 206.5f}, 0.0f},
        {"Viale Nord-Ovest", {-99.5f, 0.15f, 488.5f}, 90.0f},
        {"Corso Ovest", {-208.67f, 0.15f, 242.5f}, 0.0f},
        {"Corso Centrale", {-39.5f, 0.15f, 128.5f}, 0.0f},
        {"Viale Nord-Ovest", {-225.5f, 0.15f, 308.5f}, 50.2f},
        {"Corso Ovest", {-189.5f, 0.15f, 188.5f}, 90.0f},
        {"Quartiere Sud-Est", {128.5f, 0.15f, -111.5f}, 90.0f},
        {"Corso Ovest", {-261.5f, 0.15f, 212.5f}, 0.0f},
        {"Viale Nord-Est", {158.7f, 0.15f, 464.5f}, 36.6f},
        {"Viale Nord-Est", {362.5f, 0.15f, 278.5f}, 0.0f},
        {"Corso Est", {159.0f, 0.15f, 8.5f}, 180.0f},
        {"Viale Nord-Ovest", {-363.33f, 0.15f, 284.5f}, 90.0f},
        {"Viale Nord-Ovest", {-171.5f, 0.15f, 524.5f}, 90.0f},
        {"Quartiere Sud-Ovest", {-21.5f, 0.15f, -189.5f}, 90.0f},
        {"Viale Nord-Ovest", {-141.0f, 0.15f, 254.5f}, 36.9f},
        {"Corso Est", {260.5f, 0.15f, 224.5f}, 0.0f},
        {"Viale Nord-Est", {260.5f, 0.15f, 398.5f}, 0.0f},
        {"Corso Est", {218.5f, 0.76f, 86.83f}, 90.0f},
        {"Corso Est", {338.5f, 0.15f, 158.5f}, 0.0f},
        {"Viale Nord-Ovest", {-159.5f, 0.15f, 422.5f}, 0.0f},
        {"Corso Centrale", {62.5f, 0.3f, 242.5f}, 0.0f},
        {"Quartiere Sud-Est", {2.5f, 0.15f, -9.5f}, 90.0f},
        {"Quartiere Sud-Est", {56.5f, 0.15f, -111.5f}, 48.9f},
        {"Corso Centrale", {-58.67f, 0.15f, 74.5f}, 0.0f},
        {"Viale Nord-Ovest", {-75.5f, 0.15f, 391.33f}, 91.9f},
        {"Quartiere Sud-Est", {224.5f, 0.15f, -87.5f}, 90.0f},
        {"Quartiere Sud-Ovest", {-141.0f, 0.15f, -9.5f}, 36.9f},
        {"Corso Est", {338.5f, 0.15f, 44.5f}, 0.0f},
        {"Quartiere Sud-Ovest", {-177.5f, 0.15f, -219.5f}, 50.2f},
    };
    return rows;
}

CitySpawnDirector* CitySpawnDirector::Instance() { return s_instance->get(); }
const std::string& CitySpawnDirector::CurrentDistrictName() { return s_district.get(); }
Vector3 CitySpawnDirector::CurrentSpawnPosition() { return s_position.get(); }

void CitySpawnDirector::Awake() {
    // A second director destroys its whole object and returns before choosing a spot, so the
    // runner is not moved twice and the history gains no extra entry.
    if (auto* other = s_instance->get(); other && other != this) {
        Object::Destroy(gameObject());
        return;
    }
    s_instance = Ref<CitySpawnDirector>(this);
    if (randomizeOnAwake && !spawnPoints.empty()) SpawnAtRandomSidewalk();
}

void CitySpawnDirector::OnDestroy() {
    // Only the registered director clears the reference; a destroyed duplicate leaves the first
    // one in place.
    if (s_instance->get() == this) s_instance = Ref<CitySpawnDirector>();
}

void CitySpawnDirector::SpawnAtRandomSidewalk() {
    if (spawnPoints.empty()) return;
    const int index = PickDistinctSpawnIndex();
    const SpawnPoint& row = spawnPoints[static_cast<size_t>(index)];
    // Published before the teleport, so the coach and anything else reacting to the move already
    // sees the new district and position.
    s_district = row.district;
    s_position = row.position;
    SaveSpawnIndexToHistory(index);
    TeleportPlayer(row.position, row.rotationY);
    const Culture& inv = Culture::Invariant();
    const std::string where = Format(inv, "({0:F2}, {1:F2}, {2:F2})", row.position.x, row.position.y, row.position.z);
    Log::Info(Format(inv, "[CitySpawnDirector] Player posizionato sul marciapiede di: {0} {1} - Rot: {2:0.0}\u00b0",
                     row.district, where, row.rotationY));
}

int CitySpawnDirector::PickDistinctSpawnIndex() const {
    const int n = static_cast<int>(spawnPoints.size());
    // Also covers an empty list, for which 0 is not a valid index; SpawnAtRandomSidewalk checks
    // for that before calling.
    if (n < 2) return 0;
    const std::set<int> recent = LoadRecentHistory();
    std::vector<int> candidates;
    candidates.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (!recent.count(i)) candidates.push_back(i);
    // Short lists can be used up by the history: with three spots and history "2,0,1" nothing is
    // left, so only the last index, 2, is barred and the draw is between 0 and 1. The default of
    // -1 bars nothing.
    if (candidates.empty()) {
        const int last = Prefs::GetInt(PrefsLastIndexKey, -1);
        for (int i = 0; i < n; ++i)
            if (i != last) candidates.push_back(i);
    }
    if (candidates.empty()) candidates.push_back(0);
    return candidates[static_cast<size_t>(Random::Range(0, static_cast<int>(candidates.size())))];
}

std::set<int> CitySpawnDirector::LoadRecentHistory() const {
    std::set<int> out;
    const std::string stored = Prefs::GetString(PrefsHistoryKey, "");
    if (stored.empty()) return out;
    for (std::string_view piece : Split(stored, ",")) {
        int v = 0;
        // Pieces that are not numbers are skipped and repeats collapse in the set. An index beyond
        // the current list does no harm, since the set is only asked about valid indices.
        if (ParseWhole(piece, v)) out.insert(v);
    }
    return out;
}

void CitySpawnDirector::SaveSpawnIndexToHistory(int newIndex) {
    Prefs::SetInt(PrefsLastIndexKey, newIndex);
    const std::string stored = Prefs::GetString(PrefsHistoryKey, "");
    const std::string first = std::to_string(newIndex);
    // Newest first, so trimming from the back drops the oldest: adding 7 to "3,9,12,5" stores
    // "7,3,9,12". The list holds views, so the strings behind them must live until the joined text
    // is built.
    std::vector<std::string_view> list{first};
    if (!stored.empty())
        for (std::string_view piece : Split(stored, ",")) list.push_back(piece);
    while (list.size() > static_cast<size_t>(HistoryCount)) list.pop_back();
    std::string joined;
    for (size_t k = 0; k < list.size(); ++k) {
        if (k) joined += ',';
        joined += list[k];
    }
    Prefs::SetString(PrefsHistoryKey, joined);
    Prefs::Save();
}

void CitySpawnDirector::TeleportPlayer(Vector3 position, float rotationY) {
    GameObject* rig = GameObject::FindWithTag("Player");
    if (!rig)
        if (auto* gait = FindObjectOfType<GaitLocomotion>()) rig = gait->gameObject();
    if (!rig) return;
    auto* cc = rig->GetComponent<CharacterController>();
    // The controller, if there is one, is off while the transform is written, so it cannot act on
    // the rig halfway through the jump.
    if (cc) cc->SetEnabled(false);
    rig->transform()->SetPositionAndRotation(position, Quaternion::Euler(0.0f, rotationY, 0.0f));
    if (cc) cc->SetEnabled(true);
    // Brings physics up to date with the moved rig before the coach snaps, so queries made while
    // placing the coach find the runner at the new spot.
    Physics::SyncTransforms();
    if (CoachAvatarLink* coach = CoachAvatarLink::Current()) coach->SnapToPlayer();
}

} // namespace jv
