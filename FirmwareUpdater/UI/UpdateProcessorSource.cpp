/*
 * Keeps one process-wide pointer without owning it; setting it returns the previous one, which
 * lets callers restore it.
 */
#include "UI/UpdateProcessorSource.h"

namespace {
IUpdateProcessorSource* g_source = nullptr;
}

IUpdateProcessorSource* GetUpdateProcessorSource()
{
    return g_source;
}

IUpdateProcessorSource* SetUpdateProcessorSource(IUpdateProcessorSource* source)
{
    IUpdateProcessorSource* previous = g_source;
    g_source = source;
    return previous;
}
