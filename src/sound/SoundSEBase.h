#pragma once
// Short sound effects played by name. Every effect plays once on one shared source, so
// effects overlap freely. Derived components add set-up and per-frame work through Init and
// Step, and may replace the play, stop and switch operations.
#include <string>
#include <vector>

#include "platform/audio/source.h"
#include "platform/core/component.h"
#include "platform/scene/fields.h"

// One named effect of the table.
struct SeInfo {
  std::string name;  // exact, case-sensitive key
  float vol = 0;     // volume of the shared source while it plays
  zl::AudioClipRef clip;
  static void DescribeFields(zl::RecordBuilder<SeInfo>& r);
};

class SoundSEBase : public zl::Component {
  ZL_COMPONENT(SoundSEBase)
 public:
  std::vector<SeInfo> se_list;  // searched in order

 protected:
  zl::Ref<zl::AudioSource> seSource;  // exists once the component has started

 public:
  bool enableSe = true;  // the effects switch

 protected:
  virtual void Init() {}
  virtual void Step() {}

 public:
  // Plays the first effect named `se_name` once; a name without an entry is logged.
  virtual void PlaySE(const std::string& se_name);
  // Silences every effect still sounding.
  virtual void StopSE();
  // Switching off stops the effects; switching on does not replay them.
  virtual void SetEnableSe(bool enable);

  void OnStart() override;
  void OnUpdate() override { Step(); }

 protected:
  const SeInfo* FindSeInfo(const std::string& name) const;
};
