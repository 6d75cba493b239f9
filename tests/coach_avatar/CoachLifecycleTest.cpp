/*
 * Runs an enabled coach through whole engine frames and checks what it leaves in the scene: its
 * model, voice source, text bubble, callouts, milestones and workout modes. MakeCoach only adds
 * the component, and the first Tick spawns the model and shows the greeting, so templates and
 * FakeDirector::wanted have to be set before that tick. Many checks compare the bubble's text with
 * exact Italian strings and rely on the language pinned by the fixture. Frames of 1/64 s add up
 * without rounding error, which lets tests name the very frame on which a timer ends.
 */
#include <algorithm>
#include <cstring>

#include "coach_avatar/CoachFixture.h"
#include "core/QuestGameManager.h"
#include "core/RunEstimator.h"
#include "core/RunLinks.h"
#include "platform/physics/Physics.h"
#include "platform/text/Log.h"

namespace jv::test {
namespace {

using Mode = VirtualCoachPacer::WorkoutMode;

int CountDirectors() {
    std::vector<Component*> all;
    FindObjectsOfType<Component>(all, true);
    return static_cast<int>(std::count_if(all.begin(), all.end(), [](Component* c) {
        return std::strcmp(c->typeName(), "CoachDirector") == 0;
    }));
}

TEST_F(CoachTest, ASecondCoachRemovesItsWholeObject) {
    MakeCoach();
    // A Ref reads as null once its object is destroyed, where a plain pointer would dangle. The
    // first coach keeps both the instance and the avatar link.
    Ref<GameObject> other = GameObject::Create("Coach2");
    other->AddComponent<VirtualCoachPacer>();
    Tick();
    EXPECT_EQ(other.get(), nullptr);
    EXPECT_EQ(VirtualCoachPacer::Instance(), coach);
    EXPECT_EQ(CoachAvatarLink::Current(), coach);
}

TEST_F(CoachTest, TheSpawnedModelIsStrippedAndGivenItsCapsule) {
    MakeCoach();
    Tick();
    GameObject* model = coach->spawnedCoach();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name(), "VirtualCoach_SARA");
    EXPECT_EQ(model->transform()->parent(), coachObject->transform());
    // The two names differ in case, so the match on "eyewear" ignores it. The second object is
    // already off in the template and has to stay off.
    EXPECT_FALSE(model->transform()->FindDeep("Sara_EYEWEAR_01")->gameObject()->activeSelf());
    EXPECT_FALSE(model->transform()->FindDeep("eyewear_case")->gameObject()->activeSelf());
    GameObject* hit = model->transform()->Find("Hitbox")->gameObject();
    EXPECT_FALSE(hit->GetComponent<BoxCollider>()->enabled());
    // The collider is switched off at once, but the body is destroyed, and that takes effect only
    // with the next frame.
    Tick();
    EXPECT_EQ(hit->GetComponent<Rigidbody>(), nullptr);
    CapsuleCollider* cap = coach->trafficCollider();
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->gameObject(), model);
    // The centre is half the height of 1.9, so the capsule's lower end rests at the model's
    // origin.
    EXPECT_EQ(cap->center(), Vector3(0.0f, 0.95f, 0.0f));
    EXPECT_FLOAT_EQ(cap->radius(), 0.48f);
    EXPECT_FLOAT_EQ(cap->height(), 1.9f);
    EXPECT_FALSE(cap->isTrigger());
    EXPECT_TRUE(cap->enabled());
    EXPECT_TRUE(Physics::GetIgnoreCollision(cap, cc));
    // Voice on the model, set up for a coach heard from ahead.
    AudioSource* src = coach->coachAudio();
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->gameObject(), model);
    EXPECT_FLOAT_EQ(src->spatialBlend(), 0.35f);
    EXPECT_EQ(src->rolloffMode(), AudioRolloffMode::Linear);
    EXPECT_EQ(src->priority(), 0);
    EXPECT_FLOAT_EQ(src->minDistance(), 6.0f);
    EXPECT_FLOAT_EQ(src->maxDistance(), 50.0f);
    // The bubble: root, background first, accent, title, message.
    GameObject* hud = coach->hudRoot();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->name(), "CoachFloatingHUD");
    ASSERT_EQ(hud->transform()->childCount(), 4);
    const char* order[] = {"Background", "AccentBar", "Title", "Message"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(hud->transform()->GetChild(i)->gameObject()->name(), order[i]);
    EXPECT_FLOAT_EQ(hud->transform()->localScale().x, 0.0022f);
}

TEST_F(CoachTest, WithoutTemplatesThereIsNoModelButTheCalloutStillEnds) {
    LogCapture log;
    MakeCoach(false);
    Tick();
    EXPECT_EQ(coach->spawnedCoach(), nullptr);
    // The capture was opened before the coach, so this is the one warning of the first spawn
    // attempt. The toggle further down makes the second.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[VirtualCoachPacer]"));
    // The greeting (no director) runs its 6 s even with no bubble to show it in.
    EXPECT_TRUE(coach->IsShowingCallout());
    // 378 frames fall short of the greeting's 384, and the 13 that follow pass them. The callout
    // timer therefore does not depend on a bubble.
    TickSeconds(5.9f);
    EXPECT_TRUE(coach->IsShowingCallout());
    TickSeconds(0.2f);
    EXPECT_FALSE(coach->IsShowingCallout());
    coach->ShowCoachCallout("Dai!", 1.0f);
    TickSeconds(1.1f);
    EXPECT_FALSE(coach->IsShowingCallout());
    coach->ToggleCoachGender(); // every spawn attempt warns
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    // With no model to carry it, the voice source sits on the coach's own object, so callers still
    // get one.
    EXPECT_EQ(coach->coachAudio()->gameObject(), coachObject);
}

TEST_F(CoachTest, TheGreetingShowsOnlyWithoutADirector) {
    for (bool director : {false, true}) {
        SCOPED_TRACE(director ? "director" : "no director");
        // The old engine goes before the new one is created, so the two never exist together. The
        // language and the rig are then set up again for the new scene.
        engine.reset();
        engine = std::make_unique<Engine>();
        Prefs::SetInt(Loc::kOverrideKey, 0);
        FakeDirector::wanted = director;
        MakeRig();
        MakeCoach();
        Tick();
        EXPECT_EQ(CountDirectors(), director ? 1 : 0);
        EXPECT_EQ(coach->IsShowingCallout(), !director);
        // With a director the bubble shows a neutral text, leaving the greeting to the director.
        EXPECT_EQ(Message(), director ? "Pronti a correre!" : "Ciao! Sono SARA, la tua Coach VR. Iniziamo a correre!");
    }
}

// Both the coach and the game manager look for a director, and they sit on separate objects, so a
// search limited to one's own object would end with two.
TEST_F(CoachTest, CoachAndManagerOnTwoObjectsShareOneDirector) {
    FakeDirector::wanted = true;
    MakeCoach();
    GameObject::Create("GameManager")->AddComponent<QuestGameManager>();
    Tick(3);
    EXPECT_EQ(CountDirectors(), 1);
    EXPECT_EQ(FindComponentByTypeName("VirtualCoachPacer"), coach); // no bare second coach either
}

TEST_F(CoachTest, OwnMilestonesEvery250MetresOnce) {
    MakeCoach();
    Tick();
    // Left on, the gait component could change the step count between the values written here.
    gait->SetEnabled(false); // the distance is set by hand
    std::vector<std::string> shown;
    for (int metres = 0; metres <= 1100; metres += 10) {
        gait->m_totalSteps = metres; // one metre a step
        Tick();
        // A milestone stays in the bubble for many frames, so a text is stored only when it
        // differs from the last one stored. The 25 frames between milestones are far shorter than
        // a callout, so each one also has to replace the text before it.
        if (Message().rfind("Ottimo", 0) == 0 && (shown.empty() || shown.back() != Message()))
            shown.push_back(Message());
    }
    const std::vector<std::string> want = {
        "Ottimo lavoro! Hai superato 250 metri!", "Ottimo lavoro! Hai superato 500 metri!",
        "Ottimo lavoro! Hai superato 750 metri!", "Ottimo lavoro! Hai superato 1000 metri!"};
    EXPECT_EQ(shown, want);

    // With a director the milestones are its own.
    engine.reset();
    engine = std::make_unique<Engine>();
    Prefs::SetInt(Loc::kOverrideKey, 0);
    FakeDirector::wanted = true;
    MakeRig();
    MakeCoach();
    Tick();
    gait->SetEnabled(false);
    for (int metres = 0; metres <= 1100; metres += 10) {
        gait->m_totalSteps = metres;
        Tick();
        // The same distances pass again, and not one frame may show the coach's own milestone.
        ASSERT_EQ(Message().find("Ottimo lavoro"), std::string::npos) << metres;
    }
}

// Cycling goes from free run to pacer to HIIT and back to free run. Entering HIIT by cycling
// restarts it with a sprint at time 0, while writing the mode directly does not.
TEST_F(CoachTest, ModesCycleAndHiitAlternatesEvery45Seconds) {
    MakeCoach();
    Tick();
    EXPECT_EQ(coach->CurrentModeLabel(), "CORSA LIBERA");
    coach->CycleWorkoutMode();
    EXPECT_EQ(coach->currentWorkoutMode, Mode::Pacer_600);
    EXPECT_EQ(coach->CurrentModeLabel(), "PACER 6:00/km");
    EXPECT_EQ(Message(), "Modalità PACER 6:00/km: stammi dietro a 10 km/h!");
    coach->CycleWorkoutMode();
    EXPECT_EQ(coach->currentWorkoutMode, Mode::HIIT_Intervals);
    EXPECT_EQ(Message(), "Modalità HIIT: 45s SPRINT + 45s RECUPERO! Vai!");
    EXPECT_TRUE(coach->hiitIsSprint());
    EXPECT_EQ(coach->hiitPhaseTimer(), 0.0f);
    EXPECT_EQ(coach->cheerTimer(), 2.0f);
    EXPECT_EQ(coach->CurrentModeLabel(), "HIIT SPRINT!");

    // 44.9 s of sprint, then one long frame carries the timer past 45 s: recovery from 0.
    while (coach->hiitPhaseTimer() + kDt < 44.9f) Tick();
    EXPECT_TRUE(coach->hiitIsSprint());
    engine->Step(0.4f);
    EXPECT_FALSE(coach->hiitIsSprint());
    // The excess of about 0.28 s is dropped and not carried into the recovery.
    EXPECT_EQ(coach->hiitPhaseTimer(), 0.0f);
    EXPECT_EQ(coach->CurrentModeLabel(), "HIIT RECUPERO");
    EXPECT_EQ(Message(), "HIIT RECUPERO: Rallenta e respira per 45 secondi.");

    // A direct write (the start screen's) keeps the phase and its time.
    TickSeconds(10.0f);
    const float elapsed = coach->hiitPhaseTimer();
    coach->currentWorkoutMode = Mode::FreeRun;
    // Five seconds in free run leave the HIIT clock where it was, at 10 s into the recovery.
    TickSeconds(5.0f);
    coach->currentWorkoutMode = Mode::HIIT_Intervals;
    EXPECT_FALSE(coach->hiitIsSprint());
    EXPECT_EQ(coach->hiitPhaseTimer(), elapsed);
    // 10 s and 35 s make exactly 45 s, so the phase flips on the last of these frames and the new
    // cheer has hardly begun to run down.
    TickSeconds(35.0f);
    EXPECT_TRUE(coach->hiitIsSprint());
    EXPECT_EQ(Message(), "HIIT SPRINT! Spingi al massimo per 45 secondi!");
    EXPECT_NEAR(coach->cheerTimer(), 4.5f, 0.5f);

    coach->CycleWorkoutMode();
    EXPECT_EQ(coach->currentWorkoutMode, Mode::FreeRun);
    EXPECT_EQ(Message(), "Modalità CORSA LIBERA: seguo il tuo passo!");
}

TEST_F(CoachTest, ACalloutHoldsItsTimeThenTheRestingTextReturns) {
    MakeCoach();
    Tick();
    coach->ShowCoachCallout("Tre secondi", 3.0f);
    // The glance is capped at 2.2 s although the callout lasts 3 s.
    EXPECT_EQ(coach->glanceTimer(), 2.2f);
    // 3 s are 192 frames: after 191 the callout still shows, and the next frame ends it and writes
    // the resting text at once.
    Tick(191);
    EXPECT_TRUE(coach->IsShowingCallout());
    EXPECT_EQ(Message(), "Tre secondi");
    Tick();
    EXPECT_FALSE(coach->IsShowingCallout());
    EXPECT_EQ(Message(), "Corri sul posto per muoverti con me!");
    // Between callouts the title and the resting text are rewritten on every 20th frame only.
    while (Time::frameCount() % 20 != 0) Tick(); // this frame rewrote them
    // A marker the coach would never write: as long as it is still there, no rewrite has happened.
    coach->hudTitle()->SetText("x");
    for (int i = 0; i < 19; ++i) {
        Tick();
        ASSERT_EQ(coach->hudTitle()->text(), "x") << "frame " << Time::frameCount();
    }
    Tick();
    EXPECT_EQ(coach->hudTitle()->text(), "COACH SARA  \u2022  CORSA LIBERA");
    EXPECT_EQ(Message(), "In attesa \u2022 Muovi le braccia per partire");

    // A short callout glances for its own length.
    coach->ShowCoachCallout("Breve", 1.5f);
    // At least its own length, not exactly, since a callout never shortens a glance that is
    // already running.
    EXPECT_GE(coach->glanceTimer(), 1.5f);
}

TEST_F(CoachTest, RunningTheRestingTextIsThePace) {
    RunEstimator::Boot();
    MakeCoach();
    Warm();
    Steps(40, 18); // about 167 spm
    // Makes sure the estimator reports a moving runner, as a standing one would get a different
    // resting text.
    ASSERT_GT(RunEstimator::SpeedKmh(), 0.5f);
    coach->ShowCoachCallout("Vai", 0.1f);
    while (coach->IsShowingCallout()) StepAt(kEye);
    // The frame the callout ended wrote the pace of that frame, as the text table formats it.
    EXPECT_EQ(Message(), Loc::F("Passo: {0:F1} km/h  |  Cadenza: {1} SPM", RunEstimator::SpeedKmh(),
                                VirtualCoachPacer::CadenceShown(gait->GetCadenceSPM())));
    // The check above builds its expected text with the same formatter as the coach, so the
    // opening word is also pinned here on its own.
    EXPECT_EQ(Message().rfind("Passo: ", 0), 0u) << Message();
}

// 165.5 goes up to 166 and 164.5 down to 164, both to the even neighbour. Rounding halves up would
// give 165 for the second.
TEST_F(CoachTest, CadenceShowsRoundedTiesToEven) {
    struct Case {
        float spm;
        int shown;
    } cases[] = {{165.5f, 166}, {164.5f, 164}, {165.49f, 165}, {0.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(VirtualCoachPacer::CadenceShown(c.spm), c.shown) << c.spm;
}

TEST_F(CoachTest, CheersAndVoicesKeepTheirTimes) {
    MakeCoach();
    Tick();
    coach->TriggerCheer("Grande!", 3.0f);
    EXPECT_EQ(coach->cheerTimer(), 3.0f);
    // The callout outlasts the 3 s cheer by one second.
    EXPECT_EQ(coach->calloutTimer(), 4.0f);
    EXPECT_EQ(Message(), "Grande!");
    // The bubble shows text as typed: no markup, no format.
    coach->ShowCoachCallout("<size=300>{0}</size>", 2.0f);
    EXPECT_EQ(Message(), "<size=300>{0}</size>");
    EXPECT_FALSE(coach->hudMessage()->supportRichText());
    EXPECT_FALSE(coach->hudTitle()->supportRichText());
    // No voice clips for the language in a bare data folder.
    Prefs::SetInt(Loc::kOverrideKey, 0);
    if (CoachVoiceFx::FemaleVoices().empty()) {
        // With no clip to play, the call still answers a length of 2.5 s. The check is skipped
        // when the data folder does hold voices.
        EXPECT_EQ(coach->PlayMotivationalVoice(-1), 2.5f);
    }
}

TEST_F(CoachTest, SwitchingCoachBuildsANewModelAndBubble) {
    MakeCoach();
    Tick();
    Ref<GameObject> sara = coach->spawnedCoach();
    coach->ToggleCoachGender();
    EXPECT_EQ(coach->ActiveCoachName(), "ADAM");
    ASSERT_NE(coach->spawnedCoach(), nullptr);
    // The old model is still alive at this point, so its address cannot have been reused and the
    // comparison is meaningful. It disappears with the next frame.
    EXPECT_NE(coach->spawnedCoach(), sara.raw());
    EXPECT_EQ(coach->spawnedCoach()->name(), "VirtualCoach_ADAM");
    EXPECT_EQ(Message(), "Coach ADAM in pista! Teniamo alto il ritmo!");
    Tick();
    EXPECT_EQ(sara.get(), nullptr);
    coach->ToggleCoachGender();
    EXPECT_EQ(coach->ActiveCoachName(), "SARA");
    EXPECT_EQ(Message(), "Coach SARA in pista! Teniamo alto il ritmo!");
}

} // namespace
} // namespace jv::test
