// The page's host spectrum against the player's, on the demo track at every
// 60 Hz frame: the page compiles the player's spectrum code and its FFT, so
// every byte must be the same.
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
  const ok = at === reference.length && frames > 7000 && differ === 0;
  process.exit(ok ? 0 : 1);
});
