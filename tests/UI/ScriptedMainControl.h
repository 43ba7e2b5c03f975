#pragma once
// What the main-control tests on the scripted engine share: the processor
// the window is given, and the steps that end such a test.
#include "ScriptedEngine.h"
#include "SkinFixtures.h"

#include "Engine/UpdateProcessor.h"
#include "UI/UpdateProcessorSource.h"

#include <ql/NotificationCenterManager.h>
#include <ql/RCPtr.h>
#include <ql/RootWindow.h>

class ScriptedProcessorSource : public IUpdateProcessorSource
{
public:
    QL::RCPtr<LUpdateProcessor> processor{new LUpdateProcessor()};
    QL::RCPtr<LUpdateProcessor> GetUpdateProcessor() const override { return processor; }
};

// Lets the window and the control go, ends the engine's job thread and drops
// what the test posted and scripted, so that nothing reaches the next test.
template <class Control>
void EndScriptedTest(QL::RCPtr<Control>& main, const QL::RCPtr<QL::LRootWindow>& window,
                     ScriptedProcessorSource& source)
{
    if (main)
        main->SetSleeper(nullptr);
    qlharness::ReleaseWindow(window);
    main = nullptr;
    if (const auto engine = source.processor->GetEngine())
        engine->StopJobThread();
    QL::LNotificationCenterManager::GetApplicationCenter()->Flush();
    ScriptedEngineFactory::configure = nullptr;
    ScriptedEngineFactory::made.clear();
}
