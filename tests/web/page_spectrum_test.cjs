// The page's host spectrum against the player's, on the demo track at every
// 60 Hz frame.  The page compiles the player's spectrum code with a stand-in
// for FFmpeg's FFT (web/fft), whose float rounding differs in the last bit
// now and then: a byte may then land one below or above the player's where
// the value sits at a whole number.  Anything else (a different window,
// mapping or scale) moves bytes everywhere.
//   node --no-experimental-fetch page_spectrum_test.cjs MODULE.js SPECTRUM_BYTES_PROGRAM
'use strict';

const { execFileSync } = require('child_process');
const [modulePath, program] = process.argv.slice(2);

const reference = execFileSync(program, { maxBuffer: 1 << 26 });

require(modulePath)().then((page) => {
  const window = page._OrvalunePageSpectrumWindow();
  const size = page._OrvalunePageSpectrumWindowSize();
  const length = page._OrvalunePageDemoLength();
  const bytes = Buffer.alloc(reference.length);
  let at = 0;
  for (let end = size; end <= length && at < bytes.length; end += 735, at += 512) {
    const demo = page._OrvalunePageDemo(end - size, size) >> 2;
    page.HEAPF32.copyWithin(window >> 2, demo, demo + 2 * size);
    page._OrvalunePageSpectrumFromWindow();
    const spectrum = page._OrvalunePageSpectrum();
    bytes.set(page.HEAPU8.subarray(spectrum, spectrum + 512), at);
  }
  let differ = 0;
  let worst = 0;
  for (let i = 0; i < bytes.length; ++i) {
    const d = Math.abs(bytes[i] - reference[i]);
    if (d) ++differ;
    worst = Math.max(worst, d);
  }
  const frames = reference.length / 512;
  console.log(`${frames} frames of ${size}-sample windows: ${differ} of ${bytes.length} bytes differ from the player's, by at most ${worst}`);
  // At most one byte in 100,000, each by one.
  const ok = at === reference.length && frames > 7000 && worst <= 1 && differ * 100000 <= bytes.length;
  process.exit(ok ? 0 : 1);
});
