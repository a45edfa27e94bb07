// The host spectrum's cost in the page's module under node: microseconds a
// frame (both sides), the best of five runs of 20,000, on a window of the
// demo track.
//   node --no-experimental-fetch tools/web_spectrum_speed.cjs build-web/site/orvalune.js
'use strict';

const path = require('path');
const modulePath = path.resolve(process.argv[2] || 'build-web/site/orvalune.js');

require(modulePath)().then((page) => {
  const window = page._OrvalunePageSpectrumWindow();
  const size = page._OrvalunePageSpectrumWindowSize();
  const demo = page._OrvalunePageDemo(30 * 44100, size) >> 2;
  page.HEAPF32.copyWithin(window >> 2, demo, demo + 2 * size);
  for (let i = 0; i < 2000; ++i) page._OrvalunePageSpectrumFromWindow();
  let best = Infinity;
  for (let round = 0; round < 5; ++round) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < 20000; ++i) page._OrvalunePageSpectrumFromWindow();
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 20000 / 1000);
  }
  console.log(`${path.basename(modulePath)}: ${best.toFixed(1)} us a frame`);
});
