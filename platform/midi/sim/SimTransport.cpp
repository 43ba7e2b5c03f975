#include <platform/midi/sim/SimTransport.h>

namespace platform::midi {

namespace {

class SimInputLink final : public InputLink {
 public:
  SimInputLink(std::shared_ptr<SimMixer> mixer, std::shared_ptr<SimMixer::InputTap> tap, uint64_t generation)
      : mixer_(std::move(mixer)), tap_(std::move(tap)), generation_(generation) {}
  ~SimInputLink() override { mixer_->CloseInput(tap_); }
  bool Alive() const override { return mixer_->IsPresent(generation_); }

 private:
  std::shared_ptr<SimMixer> mixer_;
  std::shared_ptr<SimMixer::InputTap> tap_;
  uint64_t generation_;
};

class SimOutputLink final : public OutputLink {
 public:
  SimOutputLink(std::shared_ptr<SimMixer> mixer, uint64_t generation)
      : mixer_(std::move(mixer)), generation_(generation) {}
  ~SimOutputLink() override { mixer_->CloseOutput(generation_); }
  bool Alive() const override { return mixer_->IsPresent(generation_); }
  Result Admit(std::size_t) override { return mixer_->AdmitLong(generation_); }
  Result WriteShort(const uint8_t* bytes, std::size_t count) override {
    return mixer_->Receive(bytes, count, false, nullptr, generation_);
  }
  Result WriteLong(const uint8_t* bytes, std::size_t count, const CancelToken& cancel) override {
    return mixer_->Receive(bytes, count, true, &cancel, generation_);
  }

 private:
  std::shared_ptr<SimMixer> mixer_;
  uint64_t generation_;
};

std::vector<std::u16string> NamesOf(const std::vector<std::shared_ptr<SimMixer>>& mixers) {
  std::vector<std::u16string> names;
  for (const auto& mixer : mixers) names.push_back(mixer->Config().name);
  return names;
}

}  // namespace

void SimTransport::Add(std::shared_ptr<SimMixer> mixer) {
  std::lock_guard lock(mutex_);
  mixers_.push_back(std::move(mixer));
}

std::vector<std::shared_ptr<SimMixer>> SimTransport::Mixers() const {
  std::lock_guard lock(mutex_);
  return mixers_;
}

std::vector<std::shared_ptr<SimMixer>> SimTransport::Present(bool input) const {
  std::vector<std::shared_ptr<SimMixer>> present;
  for (const auto& mixer : Mixers()) {
    SimMixerConfig config = mixer->Config();
    if (mixer->IsPluggedIn() && (input ? config.hasInput : config.hasOutput)) present.push_back(mixer);
  }
  return present;
}

std::vector<std::u16string> SimTransport::InputNames() { return NamesOf(Present(true)); }

std::vector<std::u16string> SimTransport::OutputNames() { return NamesOf(Present(false)); }

Result SimTransport::OpenInput(uint32_t id, ByteSink sink, std::unique_ptr<InputLink>& link) {
  std::vector<std::shared_ptr<SimMixer>> present = Present(true);
  if (id >= present.size()) return kErrBadDeviceId;
  auto tap = std::make_shared<SimMixer::InputTap>(std::move(sink));
  uint64_t generation = 0;
  Result result = present[id]->OpenInput(tap, generation);
  if (result != kOk) return result;
  link = std::make_unique<SimInputLink>(present[id], std::move(tap), generation);
  return kOk;
}

Result SimTransport::OpenOutput(uint32_t id, std::unique_ptr<OutputLink>& link) {
  std::vector<std::shared_ptr<SimMixer>> present = Present(false);
  if (id >= present.size()) return kErrBadDeviceId;
  uint64_t generation = 0;
  Result result = present[id]->OpenOutput(generation);
  if (result != kOk) return result;
  link = std::make_unique<SimOutputLink>(present[id], generation);
  return kOk;
}

}  // namespace platform::midi
