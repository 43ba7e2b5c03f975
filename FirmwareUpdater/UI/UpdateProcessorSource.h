#pragma once
// Where the window finds the program's update processor: the updater's
// application object, which owns it. One per process, set by that object
// for its lifetime (tests set their own). UI thread only.
#include "Engine/UpdateProcessor.h"

#include <ql/RCPtr.h>

class IUpdateProcessorSource
{
public:
    virtual ~IUpdateProcessorSource() = default;
    // Null before the start-up created it.
    virtual QL::RCPtr<LUpdateProcessor> GetUpdateProcessor() const = 0;
};

// The installed source; null when there is none.
IUpdateProcessorSource* GetUpdateProcessorSource();
// Installs `source` (null removes it); returns the one installed before.
IUpdateProcessorSource* SetUpdateProcessorSource(IUpdateProcessorSource* source);
