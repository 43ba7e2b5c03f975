#pragma once
// Small skins and string tables, read by the real skin reader into the test
// application's factory, with the fixture control classes registered.
#include "TestApplication.h"
#include "TestControls.h"

#include <ql/ControlFactory.h>
#include <ql/Look.h>
#include <ql/RootWindow.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qlharness {

// The class names the fixtures register; all make a ProbeControl.
inline constexpr char16_t kProbeClass[] = u"Test.Probe";
inline constexpr char16_t kPanelClass[] = u"Framework.Panel";

// A skin document around the body (Colorizers, Parts, Looks, LookLists, Skins).
std::string SkinDocument(const std::string& body);
// One skin "Main" holding the given SubControl elements.
std::string MainSkin(const std::string& controls);

// String tables: table id -> (key -> text), in English (locale 9).
using StringTables = std::map<std::string, std::map<std::string, std::string>>;
std::string StringDocument(const std::string& applicationName, const StringTables& tables);

// Registers the fixture classes with the factory.
void RegisterFixtureClasses(QL::LControlFactory& factory);
// Registers the framework's own control classes with the factory, as an
// application does at start-up.
void RegisterFrameworkControls(QL::LControlFactory& factory);

// Loads the string tables (when any) and the skin into the application's
// factory and registers the fixture classes; the skin's result (S_OK).
QLRESULT LoadFixture(TestApplication& app, const std::string& skinDocument, const StringTables& tables = {});

// A look made of skin objects whose client part fills the whole control
// with one colour (a solid colorizer on a stretched part).
QL::RCPtr<QL::LLook> FillLook(uint32_t argb);

// Detaches the root window's control and clears its registrations, so that
// a test ends without the window holding the tree.
void ReleaseWindow(const QL::RCPtr<QL::LRootWindow>& window);

} // namespace qlharness
