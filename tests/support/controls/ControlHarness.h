#pragma once
// Everything a control test needs, in one include.
#include "FakeWindowServices.h"
#include "FixedMetrics.h"
#include "InputDriver.h"
#include "NotificationRecorder.h"
#include "RecordingRenderer.h"
#include "SkinFixtures.h"
#include "TestApplication.h"
#include "TestControls.h"
