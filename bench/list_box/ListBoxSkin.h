#pragma once
// The list box the list benchmarks use: 200 x 400 pixels in a window, rows
// of 20 pixels made from its template item.

namespace bench_support {

inline constexpr const char* kListBoxSkin = R"(<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.ListBox" Name="list" XPositionAbs="10" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="200"
      YSizeToControl="Self" YSizeAbs="400"><Skin Name="white" LookList="white"/>
    <SubControl Class="Framework.ListBoxItem" Name="templateItem" XSizeToControl="Client" XSizeRel="1"
        YSizeToControl="Self" YSizeAbs="20"><Skin Name="label" LookList="label"/></SubControl>
  </SubControl>
</SubControl>)";

} // namespace bench_support
