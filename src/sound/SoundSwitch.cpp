/*
 * Flips one of two sound settings held by GameSound and redraws the button from them. The
 * component keeps no on/off state of its own: the toggle, the label text and the redraw each ask
 * GameSound again, so a setting must be changed before Refresh runs.
 */
#include "sound/SoundSwitch.h"

#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "sound/GameSound.h"

ZL_REGISTER(SoundSwitch) {
  t.Field("target", &SoundSwitch::target);
  t.Field("onColor", &SoundSwitch::onColor);
  t.Field("offColor", &SoundSwitch::offColor);
  t.Method("Toggle", &SoundSwitch::Toggle);
}

void SoundSwitch::OnStart() { Refresh(); }

void SoundSwitch::Toggle() {
  if (target == Target::Music) {
    GameSound::SetMusicOn(!GameSound::MusicOn());
  } else {
    GameSound::SetEffectsOn(!GameSound::EffectsOn());
  }
  GameSound::PlaySE(SoundName::kButtonClick);  // heard only when effects are on
  Refresh();
}

std::string SoundSwitch::LabelText() const {
  bool on = target == Target::Music ? GameSound::MusicOn() : GameSound::EffectsOn();
  return std::string(target == Target::Music ? "BGM" : "SE") + (on ? " ON" : " OFF");
}

void SoundSwitch::Refresh() {
  bool on = target == Target::Music ? GameSound::MusicOn() : GameSound::EffectsOn();
  // Label and image are looked up separately, so a button lacking one still updates the other.
  if (auto* label = node()->GetComponentInChildren<zl::Text>(true)) label->text = LabelText();
  if (auto* image = GetComponent<zl::Image>()) image->color = on ? onColor : offColor;
}
