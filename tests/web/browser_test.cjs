// The page in headless chromium, as a user meets it: it loads without
// console errors, the demo plays and the canvas is lit and changes, a
// generated WAV file chosen through the file input plays to its end, and a
// file the browser cannot decode is told as such, Record downloads a WebM
// file, chromium's fake microphone drives the picture where it is allowed
// and is told where it is not, and so does the sound of another tab shared
// with the page.  Screenshots of the demo at two moments go to ARTEFACT_DIR.
// simd and scalar choose the build through the address; no-simd-browser
// runs a chromium whose WebAssembly has no SIMD (V8 told not to use SSE4.1,
// as on a processor without it), where the page must pick the scalar build
// itself.
//   node browser_test.cjs SITE_DIR ARTEFACT_DIR [simd|scalar|no-simd-browser]
// Exits 77 (skipped) where chromium or playwright-core is missing.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const Chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const [siteDir, artefactDir, build = 'simd'] = process.argv.slice(2);

function skip(reason) {
  console.log(`skipped: ${reason}`);
  process.exit(77);
}

let playwright;
try {
  playwright = require('playwright-core');
} catch {
  skip('playwright-core is not installed (npm install playwright-core; NODE_PATH)');
}
if (!fs.existsSync(Chromium)) skip(`no chromium at ${Chromium}`);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm' };

// A tab that plays a tone changing its pitch ten times a second, for the
// page to share; chromium picks it by its title.
const ToneTitle = 'A tone for sharing';
const tonePage = `<!doctype html><title>${ToneTitle}</title><script>
  const audio = new AudioContext();
  const tone = audio.createOscillator();
  const quiet = audio.createGain();
  quiet.gain.value = 0.1;
  tone.connect(quiet).connect(audio.destination);
  tone.start();
  setInterval(() => { tone.frequency.value = 200 + 2000 * Math.random(); }, 100);
</script>`;

// A static server for the site on 127.0.0.1, as any static host serves it
// (and the tone's page beside it).
function serve(dir) {
  const root = path.resolve(dir);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (name === '/test-tone.html') {
      response.writeHead(200, { 'Content-Type': 'text/html' }).end(tonePage);
      return;
    }
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// seconds of a 16-bit WAV at rate: a tone gliding up on the left, a beat of
// noise on the right (a mono file has the tone only).
function wavFile(seconds, rate, channels) {
  const frames = Math.round(seconds * rate);
  const data = Buffer.alloc(frames * 2 * channels);
  let noise = 12345;
  for (let i = 0; i < frames; ++i) {
    const t = i / rate;
    noise = (noise * 1103515245 + 12345) >>> 0;
    const left = 0.5 * Math.sin(2 * Math.PI * (200 + 400 * t) * t);
    const right = (t % 0.5 < 0.1 ? 0.6 : 0.05) * ((noise / 2 ** 31) - 1);
    data.writeInt16LE(Math.round(left * 32767), 2 * channels * i);
    if (channels === 2) data.writeInt16LE(Math.round(right * 32767), 4 * i + 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2 * channels, 28);
  header.writeUInt16LE(2 * channels, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

const failures = [];
function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures.push(what);
}

// The canvas's share of lit pixels and a hash of its pixels.
const canvasLook = () => {
  const canvas = document.getElementById('screen');
  const probe = document.createElement('canvas');
  probe.width = canvas.width;
  probe.height = canvas.height;
  const context = probe.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const bytes = context.getImageData(0, 0, probe.width, probe.height).data;
  let lit = 0;
  let hash = 2166136261;
  for (let i = 0; i < bytes.length; i += 4) {
    if (bytes[i] + bytes[i + 1] + bytes[i + 2] > 30) ++lit;
    hash = Math.imul(hash ^ bytes[i] ^ (bytes[i + 1] << 8) ^ (bytes[i + 2] << 16), 16777619) >>> 0;
  }
  return { lit: lit / (bytes.length / 4), hash, width: probe.width, height: probe.height };
};

// Waits 1.5 s and until the page has drawn `count` frames in all, however
// slowly a loaded machine lets it draw (a check that counted the frames of a
// fixed time would fail there for nothing but the load).
const waitForFrames = (page, count) => Promise.all([page.waitForTimeout(1500),
  page.waitForFunction((n) => window.orvalunePage.frames >= n, count, { timeout: 30000 }).catch(() => {})]);

// Another tab's sound, shared with the page: chromium chooses the tab by its
// title.  playwright mutes the browser's sound by default, and a muted tab
// shares silence, so this browser is not muted; its sound goes to a fake
// output device rather than the machine's.
async function checkSharedTab(launch, url, origin) {
  const browser = await playwright.chromium.launch({ ...launch, ignoreDefaultArgs: ['--mute-audio'],
    args: [...launch.args, '--disable-audio-output'] });
  try {
    const context = await browser.newContext();
    const tone = await context.newPage();
    await tone.goto(`${origin}/test-tone.html`);
    const page = await context.newPage();
    const state = () => page.evaluate(() => window.orvalunePage);
    await page.goto(url);
    await page.waitForFunction(() => window.orvalunePage.state === 'idle');
    await page.click('#tab');
    await page.waitForFunction(() => window.orvalunePage.track === 'A shared tab', null, { timeout: 10000 })
      .catch(() => {});
    const start = await state();
    await waitForFrames(page, start.frames + 45);
    const end = await state();
    const frames = end.frames - start.frames;
    const sounding = end.sounding - start.sounding;
    check(end.track === 'A shared tab' && frames > 30 && sounding > frames / 2,
      `a shared tab's sound drives the picture (${sounding} of ${frames} frames with sound; ` +
      `${await page.textContent('#status')})`);
  } finally {
    await browser.close();
  }
}

async function main() {
  fs.mkdirSync(artefactDir, { recursive: true });
  const server = await serve(siteDir);
  const noSimd = build === 'no-simd-browser';
  const origin = `http://127.0.0.1:${server.address().port}`;
  const url = noSimd ? `${origin}/` : `${origin}/?build=${build}`;
  const launch = { executablePath: Chromium,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required',
      '--use-fake-device-for-media-stream', `--auto-select-tab-capture-source-by-title=${ToneTitle}`,
      ...(noSimd ? ['--js-flags=--no-enable-sse4-1'] : [])] };
  const browser = await playwright.chromium.launch(launch);
  try {
    const browserContext = await browser.newContext({ viewport: { width: 800, height: 500 }, deviceScaleFactor: 1 });
    await browserContext.grantPermissions(['microphone'], { origin: new URL(url).origin });
    const page = await browserContext.newPage();
    const errors = [];
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    page.on('pageerror', (error) => errors.push(error.message));
    const state = () => page.evaluate(() => window.orvalunePage);

    await page.goto(url);
    await page.waitForFunction(() => ['idle', 'failed'].includes(window.orvalunePage.state));
    check((await state()).state === 'idle', `the page starts (${build} build)`);
    check((await state()).simd === (build === 'simd'), `the ${build} module is the one loaded`);
    if (noSimd) {
      const refused = await page.evaluate(async () =>
        !WebAssembly.validate(new Uint8Array(await (await fetch('orvalune.wasm')).arrayBuffer())));
      check(refused, 'this browser refuses the SIMD build');
      const notice = await page.textContent('#status');
      check(/no WebAssembly SIMD/.test(notice), `the page says it runs the scalar build (${notice})`);
    }

    // The demo: lit, and moving.
    await page.click('#demo');
    await page.waitForFunction(() => window.orvalunePage.state === 'playing', null, { timeout: 60000 });
    await page.waitForFunction(() => window.orvalunePage.frames >= 90, null, { timeout: 30000 });
    const first = await page.evaluate(canvasLook);
    await page.screenshot({ path: path.join(artefactDir, `demo-${build}-1.png`) });
    await page.waitForTimeout(1500);
    const second = await page.evaluate(canvasLook);
    await page.screenshot({ path: path.join(artefactDir, `demo-${build}-2.png`) });
    check(first.width === 800 && first.height === 500 - (await page.evaluate(() =>
      document.getElementById('controls').offsetHeight)), `the canvas draws at its size (${first.width}x${first.height})`);
    check(first.lit > 0.01 && second.lit > 0.01, `the demo lights the canvas (${(100 * first.lit).toFixed(0)}%, ${(100 * second.lit).toFixed(0)}% lit)`);
    check(first.hash !== second.hash, 'the frames change as the demo plays');

    // Pause holds the picture; play goes on.
    await page.keyboard.press(' ');
    check((await state()).state === 'paused', 'space pauses');
    const heldAt = (await state()).frames;
    await page.waitForTimeout(300);
    check((await state()).frames === heldAt, 'no frames are drawn while paused');
    await page.keyboard.press(' ');
    check((await state()).state === 'playing', 'space plays on');

    // Generated files through the file input, each to its end: stereo at the
    // spectrum's own rate, and mono at another rate, resampled by the browser.
    const files = [
      { name: 'glide.wav', seconds: 2, rate: 44100, channels: 2 },
      { name: 'mono-96k.wav', seconds: 1.5, rate: 96000, channels: 1 },
    ];
    for (const file of files) {
      await page.setInputFiles('#file', { name: file.name, mimeType: 'audio/wav',
        buffer: wavFile(file.seconds, file.rate, file.channels) });
      await page.waitForFunction((name) => window.orvalunePage.track === name, file.name, { timeout: 10000 });
      const startFrames = (await state()).frames;
      await page.waitForFunction(() => window.orvalunePage.state === 'ended', null, { timeout: 15000 })
        .catch(() => {});
      const ended = await state();
      check(ended.state === 'ended', `${file.name} plays to its end`);
      check(ended.frames - startFrames > 5 * file.seconds, `frames are drawn for it (${ended.frames - startFrames})`);
    }

    // A file no browser decodes.
    await page.setInputFiles('#file', { name: 'noise.mp3', mimeType: 'audio/mpeg',
      buffer: Buffer.from('this is not audio at all'.repeat(40)) });
    await page.waitForFunction(() => document.getElementById('status').classList.contains('error'),
      null, { timeout: 10000 }).catch(() => {});
    const status = await page.textContent('#status');
    check(/Cannot play noise\.mp3/.test(status), `an undecodable file is told (${status})`);
    check((await state()).track === 'mono-96k.wav', 'and the track before it stays');

    // Files too large or too long to decode in memory are refused before
    // decoding: 1.2 GB made of one 64 MB blob over and over (no copies), and
    // three hours of 8 kHz 8-bit mono (86 MB, 1.9 GB decoded), chosen as a
    // user chooses them.
    const choose = (name, header, block, count) => page.evaluate(([name, header, block, count]) => {
      const files = new DataTransfer();
      files.items.add(new File([new Uint8Array(header), ...Array(count).fill(new Blob([new Uint8Array(block).fill(128)]))],
        name, { type: 'audio/wav' }));
      const input = document.getElementById('file');
      input.files = files.files;
      input.dispatchEvent(new Event('change'));
    }, [name, header, block, count]);
    await choose('huge.wav', [], 2 ** 26, 18);
    const hugeStatus = await page.textContent('#status');
    check(/Cannot play huge\.wav: it is 1\.2 GB.*up to 1 GB.*orvalune player/.test(hugeStatus),
      `a file over 1 GB is refused (${hugeStatus})`);
    const hours = 3 * 3600 * 8000;
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + hours, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(1, 22);
    header.writeUInt32LE(8000, 24);
    header.writeUInt32LE(8000, 28);
    header.writeUInt16LE(1, 32);
    header.writeUInt16LE(8, 34);
    header.write('data', 36);
    header.writeUInt32LE(hours, 40);
    await choose('long.wav', [...header], hours / 108, 108);
    await page.waitForFunction(() => document.getElementById('status').classList.contains('error') &&
      /long\.wav/.test(document.getElementById('status').textContent), null, { timeout: 10000 }).catch(() => {});
    const longStatus = await page.textContent('#status');
    check(/Cannot play long\.wav: it lasts 180 minutes.*up to 90/.test(longStatus),
      `a file over 90 minutes is refused (${longStatus})`);
    check((await state()).track === 'mono-96k.wav', 'and the track before them stays');

    // Record: a few seconds of the demo to a WebM file.
    await page.click('#demo');
    await page.waitForFunction(() => window.orvalunePage.state === 'playing', null, { timeout: 60000 });
    await page.click('#record');
    await page.waitForTimeout(2000);
    await page.screenshot({ path: path.join(artefactDir, `record-${build}.png`) });
    const downloading = page.waitForEvent('download', { timeout: 10000 });
    await page.click('#record');
    const download = await downloading;
    const video = fs.readFileSync(await download.path());
    fs.writeFileSync(path.join(artefactDir, `record-${build}.webm`), video);
    check(download.suggestedFilename() === 'The demo track.webm' && video.length > 10000 &&
      video.readUInt32BE(0) === 0x1a45dfa3, `Record saves a WebM file (${download.suggestedFilename()}, ${video.length} bytes)`);

    // The microphone (chromium's fake one, a beep a second), allowed.
    await page.click('#microphone');
    await page.waitForFunction(() => window.orvalunePage.track === 'The microphone', null, { timeout: 10000 })
      .catch(() => {});
    const micStart = await state();
    await waitForFrames(page, micStart.frames + 45);
    const heard = await page.evaluate(canvasLook);
    const micEnd = await state();
    check(micEnd.track === 'The microphone' && micEnd.frames - micStart.frames > 30 &&
      micEnd.sounding > micStart.sounding && heard.lit > 0.01,
      `the microphone drives the picture (${micEnd.sounding - micStart.sounding} of ` +
      `${micEnd.frames - micStart.frames} frames with sound, ${(100 * heard.lit).toFixed(0)}% lit)`);


    check(errors.length === 0, `no console errors${errors.length ? ': ' + errors.join(' | ') : ''}`);

    // Denied: the page says what to do.
    const denied = await browser.newPage();
    await denied.goto(url);
    await denied.waitForFunction(() => window.orvalunePage.state === 'idle');
    await denied.click('#microphone');
    await denied.waitForFunction(() => document.getElementById('status').classList.contains('error'),
      null, { timeout: 10000 }).catch(() => {});
    const deniedStatus = await denied.textContent('#status');
    check(/not allowed/.test(deniedStatus), `a denied microphone is told (${deniedStatus})`);
    await checkSharedTab(launch, url, origin);
  } finally {
    await browser.close();
    server.close();
  }
  if (failures.length) {
    console.log(`${failures.length} check(s) failed`);
    process.exit(1);
  }
}

main().catch((error) => {
  console.log(`FAIL ${error.stack || error}`);
  process.exit(1);
});
