// Synthesises the sound effects of the "sounds" folder (mono 16-bit PCM WAV): the scene's, the
// vehicles' and the weapons'; and the music tracks (stereo WAV, encoded to MP3 by the build).
// Usage: gen_sounds <runtime folder> sounds | vehicle | weapon
//        gen_sounds <runtime folder> music <intro|ocean_waves|harbour_breeze> <output.wav>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sound_synth.h"
#include "tool_support.h"
#include "vehicle_sounds.h"

using namespace tool;
using namespace tool::synth;

namespace {

// Builds each sound as a list of doubles, from filtered noise, summed sines or short delay lines,
// and writes it out as WAV. The effects are mono functions without arguments: most shape their
// samples, fade or loop them and set the level last, and a table pairs each with a file name for
// one loop to render and write. The music tracks instead mix voices such as pad, pluck and bell
// into a shared stereo buffer at given start times, then apply the reverb and finally interleave
// and scale the result. Random material comes from fixed seeds, so changing a seed, or the order
// in which values are drawn, changes the sound.
constexpr int music_rate = 44100;

// ---- Sound effects, 22050 Hz mono ----

samples wind() {
  // Nine seconds are made for an eight-second loop; the surplus second goes to loop_of as the
  // overlap.
  const std::size_t n = 8 * sound_rate, overlap = sound_rate;
  samples raw = noise(n + overlap, 11);
  biquad low = biquad::make("band", 380, 0.7, sound_rate), low2 = biquad::make("low", 900, 0.7, sound_rate);
  samples s(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    double t = double(i) / sound_rate;
    // Gusts repeat with the loop (8 s) so the envelope matches across the seam.
    double gust = 0.55 + 0.25 * std::sin(2 * pi * t / 8.0) + 0.2 * std::sin(2 * pi * t / 2.0 + 1.3);
    // The gust gain stays between 0.1 and 1.0, since the two sines can take at most 0.45 off or
    // add 0.45 to 0.55, so the wind is not silent between gusts.
    s[i] = low2.step(low.step(raw[i])) * gust;
  }
  samples out = loop_of(s, n, overlap);
  normalise(out, 0.7);
  return out;
}

samples thunder() {
  const std::size_t n = std::size_t(5.5 * sound_rate);
  samples raw = noise(n, 12);
  biquad crack = biquad::make("high", 1500, 0.7, sound_rate);
  biquad rumble = biquad::make("low", 140, 0.8, sound_rate), rumble2 = biquad::make("low", 220, 0.7, sound_rate);
  rng r(13);
  std::vector<double> bursts;
  // The latest burst starts by 3.0 s, which leaves 2.5 s for it to decay: exp(-2.5 * 2.2) is about
  // 0.004, so little remains when the sound ends.
  for (int i = 0; i < 7; ++i) bursts.push_back(r.uniform(0.05, 3.0));
  samples s(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    // Overlapping bursts add up, so env can pass 1; normalise sets the final level. A burst rises
    // over 50 ms and then decays by 2.2 a second.
    double env = 0;
    for (double b : bursts)
      if (t >= b) env += std::exp(-(t - b) * 2.2) * std::min(1.0, (t - b) * 20);
    // The crack is present from the first sample and falls to a third in about 40 ms, before the
    // earliest rumble burst at 0.05 s has built up.
    double c = crack.step(raw[i]) * std::exp(-t * 25.0) * 1.5;
    s[i] = rumble2.step(rumble.step(raw[i])) * env * 3.0 + c;
  }
  fade_ends(s, 20, sound_rate);
  normalise(s, 0.9);
  return s;
}

samples rain() {
  const std::size_t n = 6 * sound_rate, overlap = sound_rate / 2;
  samples raw = noise(n + overlap, 14);
  biquad hiss = biquad::make("high", 2500, 0.6, sound_rate), soft = biquad::make("low", 7000, 0.7, sound_rate);
  rng r(15);
  samples s(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) s[i] = 0.35 * soft.step(hiss.step(raw[i]));
  // Drops: short bright ticks at random times.
  for (int d = 0; d < 900; ++d) {
    // Drawing from the size less 400 keeps the 300 samples of a tick inside s, so the inner loop
    // needs no bounds check. By then the tick has decayed to exp(-7.5), under a thousandth, and
    // its cut-off end makes no click.
    std::size_t at = std::size_t(r.uniform() * double(raw.size() - 400));
    double f = r.uniform(2500, 5000), a = r.uniform(0.1, 0.4);
    for (int k = 0; k < 300; ++k) s[at + k] += a * std::sin(2 * pi * f * k / sound_rate) * std::exp(-k / 40.0);
  }
  samples out = loop_of(s, n, overlap);
  normalise(out, 0.6);
  return out;
}

samples wave() {
  const std::size_t n = 8 * sound_rate, overlap = sound_rate;
  samples raw = noise(n + overlap, 16);
  biquad body = biquad::make("band", 500, 0.5, sound_rate), top = biquad::make("low", 2500, 0.7, sound_rate);
  samples s(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    double t = double(i) / sound_rate;
    // Squaring the raised sine narrows the crests and widens the lulls; the gain below then runs
    // from 0.25 in a lull to 1.0 at a crest.
    double swell = std::pow(0.5 + 0.5 * std::sin(2 * pi * t / 4.0 - 1.2), 2.0);  // two breakers per loop
    s[i] = top.step(body.step(raw[i])) * (0.25 + 0.75 * swell);
  }
  samples out = loop_of(s, n, overlap);
  normalise(out, 0.7);
  return out;
}

// Surf on a shore: a hissing wash that swells as each breaker runs up the sand and draws back,
// three to a loop at uneven spacing, over a low rumble.
samples shore_surf() {
  const std::size_t n = 10 * sound_rate, overlap = sound_rate;
  samples raw = noise(n + overlap, 31);
  biquad wash = biquad::make("band", 1800, 0.4, sound_rate), rumble = biquad::make("low", 160, 0.7, sound_rate);
  // 10.4 is 0.4 plus the 10 s loop length, so the overlap second repeats the breaker heard at the
  // head. Changing the loop length or the first time means changing this one too.
  const double breakers[] = {0.4, 3.9, 6.6, 10.4};  // the fourth is the first of the next loop
  samples s(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A breaker swells for a third of a second and then dies by 0.9 a second. The wash follows it
    // fully, while the rumble keeps a steady 0.3 and moves by only 0.3 of it.
    const double t = double(i) / sound_rate;
    double env = 0;
    for (double b : breakers)
      if (t >= b) env += std::min(1.0, (t - b) * 3.0) * std::exp(-(t - b) * 0.9);
    s[i] = wash.step(raw[i]) * (0.15 + env) + 2.0 * rumble.step(raw[i]) * (0.3 + 0.3 * env);
  }
  samples out = loop_of(s, n, overlap);
  normalise(out, 0.7);
  return out;
}

// Birds in the trees: short chirps and trills of a few singers, scattered over a loop.
samples bird_song() {
  const std::size_t n = 12 * sound_rate, overlap = sound_rate / 2;
  samples s(n + overlap, 0.0);
  rng r(32);
  for (int call = 0; call < 26; ++call) {
    // The latest call starts by 11.0 s and its fifth note begins 0.36 s later and lasts at most
    // 0.08 s, so calls end by about 11.44 s, before the 12 s loop point.
    const double start = r.uniform(0.0, 11.0), base = r.uniform(2400, 4200), sweep = r.uniform(-900, 1200);
    const int notes = 1 + int(r.uniform(0, 5));
    for (int k = 0; k < notes; ++k) {
      // Notes are 0.09 s apart and at most 0.08 s long, so those of one call do not run into each
      // other.
      const double at = start + 0.09 * k, length = r.uniform(0.04, 0.08);
      const std::size_t first = std::size_t(at * sound_rate), count = std::size_t(length * sound_rate);
      double phase = 0;
      for (std::size_t j = 0; j < count && first + j < s.size(); ++j) {
        const double u = double(j) / double(count);
        // The phase is summed sample by sample because the pitch slides during the note; this
        // keeps the wave continuous. The half-sine envelope below is zero at both ends, so notes
        // start and stop without a click.
        phase += 2 * pi * (base + sweep * u) / sound_rate;
        s[first + j] += 0.3 * std::sin(phase) * std::sin(pi * u);
      }
    }
  }
  samples out = loop_of(s, n, overlap);
  normalise(out, 0.5);
  return out;
}

samples click() {
  std::size_t n = std::size_t(0.02 * sound_rate);
  samples raw = noise(n, 17), s(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    // The decay reaches exp(-8), about 0.0003, at the end of the 20 ms.
    s[i] = (0.6 * std::sin(2 * pi * 2200 * t) + 0.4 * raw[i]) * std::exp(-t * 400);
  }
  fade_ends(s, 0.5, sound_rate);
  normalise(s, 0.8);
  return s;
}

samples check() {
  // The pitch steps up by a fifth halfway, 880 to 1320 Hz. The envelope ramps over the first and
  // last thirtieth of the tone, about 5 ms, to avoid clicks at its ends.
  samples s = tone(0.14, [](double u) { return u < 0.5 ? 880.0 : 1320.0; },
                  [](double u) { return std::min(1.0, std::min(u, 1 - u) * 30); }, 0.2);
  normalise(s, 0.7);
  return s;
}

samples change() {
  // The pitch glides up one octave, from 600 to 1200 Hz, because the exponent u runs from 0 to 1.
  samples s = tone(0.16, [](double u) { return 600.0 * std::pow(2.0, u); },
                  [](double u) { return std::min(1.0, std::min(u, 1 - u) * 20); }, 0.15);
  normalise(s, 0.7);
  return s;
}

samples beep() {
  samples s = tone(0.2, [](double) { return 1000.0; }, [](double u) { return std::min(1.0, std::min(u, 1 - u) * 40); });
  normalise(s, 0.7);
  return s;
}

samples mark() {
  std::size_t n = std::size_t(0.7 * sound_rate);
  samples s(n);
  // Pairs of frequency in Hz and level. The second and third lie slightly above two and three
  // times the first, which gives a struck-metal ring rather than a plain musical tone.
  const double partials[][2] = {{1568, 1.0}, {3136 * 1.01, 0.4}, {4704 * 1.02, 0.2}, {2350, 0.25}};
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    double v = 0;
    // Higher partials die sooner: 1568 Hz decays by about 5.0 a second and 4798 Hz by about 7.2,
    // so the ring mellows as it fades.
    for (const auto& p : partials) v += p[1] * std::sin(2 * pi * p[0] * t) * std::exp(-t * (4 + p[0] / 1500));
    s[i] = v * std::min(1.0, t * 2000);
  }
  fade_ends(s, 5, sound_rate);
  normalise(s, 0.7);
  return s;
}

samples rocket_stop() {
  std::size_t n = std::size_t(1.2 * sound_rate);
  samples raw = noise(n, 18), s(n);
  biquad f = biquad::make("low", 3000, 0.7, sound_rate);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    // The 1.2 must match the length used for n: u then stays below 1, and 1 - u remains a valid
    // base for the fractional power below.
    double u = t / 1.2;
    // The roar dies away: the filter closes and a falling whine follows it down.
    if (i % 64 == 0) f.retune("low", 3000 * std::pow(0.05, u) + 80, 0.9, sound_rate);
    // The whine falls from 900 to 180 Hz. Its phase is accumulated, as multiplying a changing
    // frequency by t would bend the pitch differently. The filter is retuned once in 64 samples,
    // about 3 ms, and closes from 3080 to 230 Hz.
    phase += 2 * pi * (900 * std::pow(0.2, u)) / sound_rate;
    s[i] = (f.step(raw[i]) * 1.5 + 0.3 * std::sin(phase)) * std::pow(1 - u, 1.5);
  }
  fade_ends(s, 10, sound_rate);
  normalise(s, 0.8);
  return s;
}

samples bow_wave() {
  const std::size_t n = 4 * sound_rate, overlap = sound_rate / 2;
  samples raw = noise(n + overlap, 19);
  biquad band = biquad::make("band", 1600, 0.6, sound_rate), low = biquad::make("low", 5000, 0.7, sound_rate);
  samples s(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    double t = double(i) / sound_rate;
    // The two sines make two and four cycles in the 4 s loop, and the gain stays between 0.4 and
    // 1.0.
    double surge = 0.7 + 0.3 * std::sin(2 * pi * t / 2.0) * std::sin(2 * pi * t / 1.0 + 0.4);  // whole cycles per loop
    s[i] = low.step(band.step(raw[i])) * surge;
  }
  samples out = loop_of(s, n, overlap);
  normalise(out, 0.7);
  return out;
}

// Sums ten harmonics at 1/h strength for one pitch or, when f1 is above 0, for two. Passing 0 as
// f1 gives a single-note horn.
samples horn(double f0, double f1, double seconds) {
  std::size_t n = std::size_t(seconds * sound_rate);
  samples s(n);
  biquad body = biquad::make("low", 1200, 0.8, sound_rate);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    // Rises over 1/8 s and falls over the last 1/5 s to nearly zero, so no fade_ends is needed. It
    // is applied after the filter, so the filter's own ringing is shaped as well.
    double env = std::min(1.0, t * 8) * std::min(1.0, (seconds - t) * 5);
    double v = 0;
    for (int h = 1; h <= 10; ++h) {
      double a = 1.0 / h;
      v += a * std::sin(2 * pi * f0 * h * t);
      if (f1 > 0) v += 0.8 * a * std::sin(2 * pi * f1 * h * t);
    }
    s[i] = body.step(v) * env;
  }
  normalise(s, 0.8);
  return s;
}

samples explode() {
  std::size_t n = std::size_t(2.8 * sound_rate);
  samples raw = noise(n, 20), s(n);
  biquad f = biquad::make("low", 4000, 0.7, sound_rate);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    // The cutoff drops from 4060 Hz to about 70 Hz within a second, turning a bright blast into a
    // dull rumble. Retuning in steps of 64 samples saves recomputing the filter for each sample.
    if (i % 64 == 0) f.retune("low", 60 + 4000 * std::exp(-t * 6), 0.8, sound_rate);
    double thump = std::sin(2 * pi * (45 + 40 * std::exp(-t * 8)) * t) * std::exp(-t * 4);
    s[i] = (f.step(raw[i]) * 2.0 * std::exp(-t * 1.6) + 0.8 * thump) * std::min(1.0, t * 400);
  }
  fade_ends(s, 20, sound_rate);
  normalise(s, 0.95);
  return s;
}

// Renders the table in order and stops at the first file that cannot be written; those written
// before it stay. To add an effect, add a row: its name becomes the file name, and the function
// must take no arguments, which is why the horns are wrapped in lambdas.
int sounds(const std::string& root) {
  struct item { const char* name; samples (*make)(); };
  const item items[] = {
      {"wind", wind},   {"thunder", thunder}, {"rain", rain},     {"wave", wave},
      {"click", click}, {"check", check},     {"change", change}, {"beep", beep},
      {"mark", mark},   {"rocket_stop", rocket_stop}, {"bwave", bow_wave},
      {"horn2", [] { return horn(92.5, 0, 2.4); }},
      {"horn3", [] { return horn(146.8, 185.0, 2.0); }},
      {"explode", explode}, {"surf", shore_surf}, {"birds", bird_song},
  };
  for (const item& it : items) {
    std::string path = root + "/sounds/" + it.name + ".wav";
    if (!write_wav(path, to_float(it.make()), sound_rate, 1)) return fail(path);
  }
  return 0;
}

// ---- Music, 44100 Hz stereo ----

struct stereo {
  // Both channels are created with the same length, and size() relies on it by reading only the
  // left.
  samples l, r;
  explicit stereo(double seconds) : l(std::size_t(seconds * music_rate)), r(std::size_t(seconds * music_rate)) {}
  std::size_t size() const { return l.size(); }
  void add(std::size_t i, double v, double pan) {  // pan -1 left .. 1 right
    // Notes may ring past the end of the track; the excess is dropped here, so the voices need no
    // length checks of their own.
    if (i >= l.size()) return;
    // Equal-power panning: the squares of the two gains sum to 1, so loudness holds as a voice
    // moves. At pan 0 both are 0.707. The pan must stay within -1 to 1 or a square root goes
    // negative.
    l[i] += v * std::sqrt(0.5 * (1 - pan));
    r[i] += v * std::sqrt(0.5 * (1 + pan));
  }
};

// Note 69 is 440 Hz and 12 notes make an octave, so 57 gives 220 Hz. Fractions are allowed, and
// pad uses them for detuning.
double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A soft pad: detuned triangle-like voices with a slow swell.
void pad(stereo& out, double start, double length, double note, double gain, double pan) {
  std::size_t a = std::size_t(start * music_rate), n = std::size_t(length * music_rate);
  // Offsets in semitones. Around 220 Hz they shift the outer voices by a little under 1 Hz, which
  // gives a slow beating against the middle one.
  const double detune[3] = {-0.07, 0.0, 0.06};
  for (std::size_t k = 0; k < n; ++k) {
    double t = double(k) / music_rate;
    // The swell takes 1.2 s up and 1.5 s down. An intro chord of 2.7 s therefore just reaches full
    // level before it starts to fall; a shorter one would not reach it.
    double env = std::min(1.0, t / 1.2) * std::min(1.0, (length - t) / 1.5);
    double v = 0;
    for (double d : detune) {
      double f = midi_hz(note + d);
      v += std::sin(2 * pi * f * t) + 0.18 * std::sin(2 * pi * 3 * f * t) + 0.06 * std::sin(2 * pi * 5 * f * t);
    }
    out.add(a + k, gain * env * v / 3, pan);
  }
}

// A plucked string (Karplus-Strong) with a fixed seed per note.
void pluck(stereo& out, double start, double note, double gain, double pan, std::uint64_t seed) {
  double f = midi_hz(note);
  // The delay line's length sets the pitch, in whole samples: middle C needs 168.56 and gets 168.
  // The minimum of 2 keeps the two averaged samples distinct.
  std::size_t period = std::max<std::size_t>(2, std::size_t(music_rate / f));
  rng r(seed);
  samples line(period);
  for (double& v : line) v = r.uniform(-1, 1);
  std::size_t a = std::size_t(start * music_rate), n = std::size_t(2.5 * music_rate);
  std::size_t pos = 0;
  for (std::size_t k = 0; k < n; ++k) {
    double v = line[pos];
    std::size_t next = (pos + 1) % period;
    // Averaging neighbours dulls the noise a little on each pass round the line, so high harmonics
    // die first, and 0.996 adds a small overall loss. The output v is read before its slot is
    // overwritten.
    line[pos] = 0.996 * 0.5 * (line[pos] + line[next]);
    pos = next;
    // A 40-sample attack softens the noise onset, and the last 0.3 s ramp down so that a string
    // still ringing at 2.5 s is not cut off sharply.
    double env = std::min(1.0, double(k) / 40.0) * std::min(1.0, double(n - k) / (0.3 * music_rate));
    out.add(a + k, gain * v * env, pan);
  }
}

// A bell: two-operator FM with a long decay.
void bell(stereo& out, double start, double note, double gain, double pan) {
  double f = midi_hz(note);
  std::size_t a = std::size_t(start * music_rate), n = std::size_t(3.0 * music_rate);
  for (std::size_t k = 0; k < n; ++k) {
    double t = double(k) / music_rate;
    // The modulation fades faster (3 a second) than the loudness (1.6), so the strike is bright
    // and the tail nears a pure sine. The 3.5 ratio gives inharmonic, bell-like overtones.
    double index = 2.0 * std::exp(-t * 3);
    double v = std::sin(2 * pi * f * t + index * std::sin(2 * pi * f * 3.5 * t)) * std::exp(-t * 1.6);
    out.add(a + k, gain * v * std::min(1.0, t * 300), pan);
  }
}

// Surf in stereo: two decorrelated noise beds with slow breakers.
void surf(stereo& out, double period, double gain) {
  // Different seeds for the two sides keep the noise from collapsing into the centre.
  samples nl = noise(out.size(), 31), nr = noise(out.size(), 32);
  biquad fl = biquad::make("band", 450, 0.5, music_rate), fr = biquad::make("band", 480, 0.5, music_rate);
  biquad hl = biquad::make("low", 3000, 0.7, music_rate), hr = biquad::make("low", 3000, 0.7, music_rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / music_rate;
    double swell = std::pow(0.5 + 0.5 * std::sin(2 * pi * t / period), 2.5);
    // The right side runs 0.9 radians ahead, about 1.07 s at a period of 7.5 s, so breakers seem
    // to travel from right to left.
    double swell2 = std::pow(0.5 + 0.5 * std::sin(2 * pi * t / period + 0.9), 2.5);
    out.l[i] += gain * hl.step(fl.step(nl[i])) * (0.2 + 0.8 * swell);
    out.r[i] += gain * hr.step(fr.step(nr[i])) * (0.2 + 0.8 * swell2);
  }
}

// A small room: a few feedback combs and allpasses per side.
void reverb(stereo& s, double mix) {
  // Processes one channel: four combs in parallel are averaged into wet, then two allpasses run
  // over it in series. The channel keeps its length, so an echo past the end is lost and a track
  // must leave room for its tail.
  auto one = [&](samples& x, int offset) {
    const int combs[4] = {1557, 1617, 1491, 1422};
    const int alls[2] = {225, 556};
    samples wet(x.size(), 0.0);
    for (int c : combs) {
      int d = c + offset;
      samples buf(std::size_t(d), 0.0);
      std::size_t p = 0;
      double lp = 0;
      for (std::size_t i = 0; i < x.size(); ++i) {
        double y = buf[p];
        // A low-pass inside the feedback makes echoes duller on each trip. With the 0.78 below, a
        // 1557-sample comb loses 60 dB in about 28 trips, roughly one second; a feedback of 1 or
        // more would not die away.
        lp = 0.8 * y + 0.2 * lp;
        buf[p] = x[i] + lp * 0.78;
        p = (p + 1) % buf.size();
        wet[i] += y / 4;
      }
    }
    for (int a : alls) {
      samples buf(std::size_t(a + offset), 0.0);
      std::size_t p = 0;
      for (double& v : wet) {
        double b = buf[p];
        double y = -v + b;
        buf[p] = v + b * 0.5;
        p = (p + 1) % buf.size();
        v = y;
      }
    }
    // The dry signal is replaced last, because the combs above all read x unprocessed.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = x[i] * (1 - mix) + wet[i] * mix;
  };
  one(s.l, 0);
  // The 23 extra samples per delay make the right side's echoes differ from the left's, which
  // widens the room.
  one(s.r, 23);
}

std::vector<float> interleave(stereo& s, double peak) {
  double m = 0;
  // One peak is taken over both channels, so scaling keeps the balance between left and right.
  for (std::size_t i = 0; i < s.size(); ++i) m = std::max({m, std::fabs(s.l[i]), std::fabs(s.r[i])});
  std::vector<float> out(s.size() * 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = float(s.l[i] * peak / m);
    out[2 * i + 1] = float(s.r[i] * peak / m);
  }
  return out;
}

// Chord roots and qualities of a progression, one chord a bar (MIDI notes of a triad).
struct chord { int root; bool minor; };

std::vector<float> intro() {
  const double bar = 2.4;  // 100 beats a minute, four beats a bar
  const chord prog[] = {{62, false}, {59, true}, {55, false}, {57, false}, {62, false}, {59, true}, {55, false},
                        {57, false}, {62, false}};
  // Must equal the number of chords in prog, which is indexed by bar without wrapping.
  const int bars = 9;
  // The extra 3 s hold the last chord, which sounds 2.5 s beyond its bar, and the reverb after it:
  // 24.6 s in all.
  stereo s(bars * bar + 3.0);
  for (int b = 0; b < bars; ++b) {
    const chord& c = prog[b];
    double t = b * bar;
    // A minor third is 3 semitones and a major one 4, so root 62 major gives 62, 66, 69 and root
    // 59 minor gives 59, 62, 66.
    int third = c.root + (c.minor ? 3 : 4), fifth = c.root + 7;
    // Chords run 0.3 s into the next bar so that their fades overlap; the last is held longer as
    // an ending, without arpeggio.
    double len = b + 1 == bars ? bar + 2.5 : bar + 0.3;
    pad(s, t, len, c.root - 12, 0.10, -0.3);
    pad(s, t, len, third, 0.07, 0.3);
    pad(s, t, len, fifth, 0.06, 0.0);
    if (b + 1 == bars) continue;
    // Arpeggio in eighth notes over the chord, rising then falling.
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    const int notes[4] = {c.root, third, fifth, c.root + 12};
    for (int e = 0; e < 8; ++e)
      pluck(s, t + e * bar / 8, notes[pattern[e]] + 12, 0.22, e % 2 ? 0.35 : -0.35, std::uint64_t(b * 8 + e + 100));
    // Bells join from the fifth bar, picking the root, octave, fifth and third in turn for bars 4
    // to 7.
    if (b >= 4) bell(s, t, notes[(b * 3) % 4] + 24, 0.08, 0.1);
  }
  reverb(s, 0.25);
  return interleave(s, 0.8);
}

std::vector<float> ocean_waves() {
  // Played over and over on the main menu: whole breaker cycles and drone cycles fit the length,
  // and the tail is blended into the head.
  const double length = 60.0, overlap = 4.0;
  stereo s(length + overlap);
  // A period of 7.5 s fits eight times into the 60 s loop, so the swell is at the same point at
  // both ends.
  surf(s, 7.5, 1.0);
  const int drone[4] = {50, 57, 62, 45};
  // Drones start 8 s apart and last 9.5 s, overlapping by 1.5 s. The last begins at 56 s and runs
  // through the 60 to 64 s overlap, so the blend carries it into the head.
  for (int k = 0; k < 8; ++k) {
    double t = k * 8.0;
    pad(s, t, 9.5, drone[k % 4], 0.05, k % 2 ? 0.4 : -0.4);
  }
  // Reverb comes before the blend so that its tail also crosses the loop point.
  reverb(s, 0.15);
  stereo looped(length);
  std::size_t n = looped.size(), ov = std::size_t(overlap * music_rate);
  for (std::size_t i = 0; i < n; ++i) {
    looped.l[i] = s.l[i];
    looped.r[i] = s.r[i];
  }
  // At i = 0 the output is s[n], the sample that follows the loop's last one, s[n - 1], so the
  // repeat joins without a jump. The sine and cosine gains keep the power constant, which suits
  // unrelated noise.
  for (std::size_t i = 0; i < ov; ++i) {
    double u = double(i) / ov;
    double a = std::sin(0.5 * pi * u), b = std::cos(0.5 * pi * u);
    looped.l[i] = s.l[i] * a + s.l[n + i] * b;
    looped.r[i] = s.r[i] * a + s.r[n + i] * b;
  }
  return interleave(looped, 0.7);
}

std::vector<float> harbour_breeze() {
  const double bar = 3.0;  // 80 beats a minute
  const chord prog[] = {{60, false}, {57, true}, {53, false}, {55, false}};
  const int bars = 16;
  stereo s(bars * bar + 3.0);
  // A tune on the major pentatonic, one note a beat, resting now and then.
  const int tune[] = {76, 79, 81, 79, 76, 74, 72, -1, 74, 76, 79, 76, 74, 72, 69, -1,
                      72, 74, 76, 79, 81, 84, 81, -1, 79, 76, 74, 76, 72, -1, -1, -1};
  for (int b = 0; b < bars; ++b) {
    const chord& c = prog[b % 4];
    double t = b * bar;
    int third = c.root + (c.minor ? 3 : 4), fifth = c.root + 7;
    double len = b + 1 == bars ? bar + 2.5 : bar + 0.3;
    pad(s, t, len, c.root - 12, 0.09, -0.2);
    pad(s, t, len, third, 0.06, 0.25);
    pad(s, t, len, fifth, 0.05, 0.0);
    // The bass plucks alternate root and fifth, an octave below the chord, with a separate seed
    // per beat.
    for (int beat = 0; beat < 4; ++beat)
      pluck(s, t + beat * bar / 4, (beat % 2 ? fifth : c.root) - 12, 0.16, -0.2, std::uint64_t(1000 + b * 4 + beat));
    if (b >= 4 && b < 12) {
      for (int beat = 0; beat < 4; ++beat) {
        // Bars 4 to 11 play the 32 entries once through: bar 4 starts at entry 0 and bar 11 ends
        // at entry 31. An entry of -1 is a rest.
        int note = tune[((b - 4) * 4 + beat) % 32];
        if (note > 0) bell(s, t + beat * bar / 4, note, 0.12, 0.25);
      }
    } else if (b >= 12 && b + 1 < bars) {
      for (int beat = 0; beat < 4; ++beat) {
        // Bars 12 to 14 repeat entries 16 to 27; the last bar has no tune, so the piece closes on
        // chord and bass.
        int note = tune[(16 + (b - 12) * 4 + beat) % 32];
        if (note > 0) bell(s, t + beat * bar / 4, note, 0.12, 0.25);
      }
    }
  }
  reverb(s, 0.3);
  return interleave(s, 0.8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[2]) == "sounds") return sounds(argv[1]);
  if (argc >= 3 && std::string(argv[2]) == "vehicle") return vehicle_sounds(argv[1]);
  if (argc >= 3 && std::string(argv[2]) == "weapon") return weapon_sounds(argv[1]);
  // Music needs exactly five arguments and writes to the path given, ignoring the runtime folder.
  if (argc == 5 && std::string(argv[2]) == "music") {
    std::string name = argv[3], path = argv[4];
    std::vector<float> track;
    if (name == "intro") track = intro();
    else if (name == "ocean_waves") track = ocean_waves();
    else if (name == "harbour_breeze") track = harbour_breeze();
    else {
      std::fprintf(stderr, "gen_sounds: unknown track %s\n", name.c_str());
      // An unknown track, like wrong usage, returns 2 before anything is written.
      return 2;
    }
    return write_wav(path, track, music_rate, 2) ? 0 : fail(path);
  }
  std::fprintf(stderr, "usage: gen_sounds <runtime folder> sounds | vehicle | weapon | music <track> <out.wav>\n");
  return 2;
}
