/*
 * A request runs from PlaySE through FindSeInfo to the audio source. The enableSe switch is tested
 * first, so a disabled component neither searches the table nor logs an unknown name.
 */
#include "sound/SoundSEBase.h"

#include "platform/core/log.h"

void SeInfo::DescribeFields(zl::RecordBuilder<SeInfo>& r) {
  r.Field("name", &SeInfo::name);
  r.Field("vol", &SeInfo::vol);
  r.Field("clip", &SeInfo::clip);
}

ZL_REGISTER(SoundSEBase) {
  t.Field("se_list", &SoundSEBase::se_list);
  t.Field("enableSe", &SoundSEBase::enableSe);
  t.Method("PlaySE", &SoundSEBase::PlaySE);
}

void SoundSEBase::OnStart() {
  // The source is created before Init runs, so a derived Init can already use seSource.
  seSource = node()->AddComponent<zl::AudioSource>();
  Init();
}

void SoundSEBase::PlaySE(const std::string& se_name) {
  if (!enableSe) return;
  const SeInfo* info = FindSeInfo(se_name);
  if (!info) {
    zl::Log::Info("================ SE NOT FOUND [" + se_name + "]");
    return;
  }
  // Before the component has started there is no source to play on.
  if (!seSource) return;
  seSource->SetVolume(info->vol);
  seSource->PlayOneShot(info->clip);
}

void SoundSEBase::StopSE() {
  if (seSource && seSource->IsPlaying()) seSource->Stop();
}

void SoundSEBase::SetEnableSe(bool enable) {
  enableSe = enable;
  if (!enable) StopSE();
}

const SeInfo* SoundSEBase::FindSeInfo(const std::string& name) const {
  for (const SeInfo& info : se_list) {
    // The pointer leads into se_list, so it holds only until the list changes. A later entry with
    // the same name is not reached.
    if (info.name == name) return &info;
  }
  return nullptr;
}
