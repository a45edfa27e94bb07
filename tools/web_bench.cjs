// The frame speed page (bench.html) in headless chromium, both builds; one
// line per build and size.  playwright-core from npm (NODE_PATH), Debian's
// chromium.
//   NODE_PATH=build/web-npm/node_modules node tools/web_bench.cjs build-web/site
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const { chromium } = require('playwright-core');

const root = path.resolve(process.argv[2] || 'build-web/site');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const file = path.join(root, new URL(request.url, 'http://x').pathname);
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file)) return response.writeHead(404).end();
  // Cross-origin isolated, for performance.now() to the 5 us rather than 100 us.
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
    'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' });
  fs.createReadStream(file).pipe(response);
});

server.listen(0, '127.0.0.1', async () => {
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox'] });
  try {
    for (const build of ['simd', 'scalar']) {
      const page = await browser.newPage();
      await page.goto(`http://127.0.0.1:${server.address().port}/bench.html?build=${build}`);
      const { crossOriginIsolated, results } = await page
        .waitForFunction(() => window.orvaluneBench, null, { timeout: 300000 })
        .then((handle) => handle.jsonValue());
      if (!crossOriginIsolated) console.log('(not cross-origin isolated: the clock is coarse)');
      for (const r of results) {
        const ms = (v) => v.toFixed(3);
        console.log(`${r.build} ${r.width}x${r.height}: the page's frame ${ms(r.pageMs)} ms ` +
          `(${(1000 / r.pageMs).toFixed(0)} fps): window copy ${ms(r.windowMs)}, spectrum ${ms(r.spectrumMs)}, ` +
          `library ${ms(r.libraryMs)}, RGBA copy ${ms(r.rgbaMs)}, canvas ${ms(r.canvasMs)}`);
      }
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
});
