// The Orvalune in a web page: the visualiser's WebAssembly module draws
// every frame into the canvas from the spectrum of what is playing, by the
// same rule as the player's.  No framework, no server: this file, the page
// and the module are the whole site.
'use strict';

(() => {
  const SampleRate = 44100; // the rate the host spectrum's rule is made for
  const SeekSeconds = 10; // the arrow keys, as in the live player
  const DemoChunk = 2 * SampleRate;

  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const canvas = $('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  const playButton = $('play');
  const seekBar = $('seek');
  const recordButton = $('record');

  // What the page is doing, for whoever watches it (the browser tests too).
  // sounding: the frames drawn whose spectrum was not all zeros.
  const page = (window.orvalunePage = { state: 'loading', frames: 0, sounding: 0, track: '',
    simd: false });

  function say(text, isError = false) {
    const status = $('status');
    status.textContent = text;
    status.classList.toggle('error', isError);
    if (isError) console.warn(text);
  }

  // --- the module -----------------------------------------------------------

  // A module of one function using a SIMD instruction: valid only where the
  // browser has WebAssembly SIMD.
  const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
    0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`cannot load ${src}`));
      document.head.appendChild(script);
    });
  }

  async function loadModule() {
    if (typeof WebAssembly !== 'object') {
      throw new Error('this browser cannot run WebAssembly, which the visualiser needs');
    }
    const forced = new URLSearchParams(location.search).get('build');
    page.simd = forced ? forced === 'simd' : WebAssembly.validate(simdProbe);
    await loadScript(page.simd ? 'orvalune.js' : 'orvalune-scalar.js');
    return window.createOrvalune();
  }

  // --- sound ----------------------------------------------------------------

  let audio = null; // the AudioContext, made on the first click
  let output = null; // where sources play into: the speakers and the recorder
  let recordTap = null;
  let track = null; // { name, buffer }
  let live = null; // { name, stream, node, ring: [left, right], written, paused }
  const LiveRing = 1 << 16; // samples kept of live input, a power of two
  let source = null;
  let startedAt = 0; // audio clock at position 0 while playing
  let offset = 0; // the position while not playing, in seconds

  function ensureAudio() {
    if (audio) return;
    audio = new AudioContext({ sampleRate: SampleRate });
    output = audio.createGain();
    output.connect(audio.destination);
    recordTap = audio.createMediaStreamDestination();
    output.connect(recordTap);
  }

  const playing = () => source !== null || (live !== null && !live.paused);
  const position = () => (playing() ? audio.currentTime - startedAt : offset);

  function play() {
    if (live) {
      live.paused = false;
      setState('playing');
      return;
    }
    if (!track || playing()) return;
    if (offset >= track.buffer.duration) offset = 0;
    audio.resume();
    source = audio.createBufferSource();
    source.buffer = track.buffer;
    source.connect(output);
    source.onended = () => {
      // Only the end of the track comes here: pause and seek detach first.
      source = null;
      offset = track.buffer.duration;
      setState('ended');
    };
    startedAt = audio.currentTime - offset;
    source.start(0, offset);
    setState('playing');
  }

  function pause() {
    if (!playing()) return;
    if (live) {
      live.paused = true;
      setState('paused');
      return;
    }
    offset = position();
    source.onended = null;
    source.stop();
    source = null;
    setState('paused');
  }

  function seekTo(seconds) {
    if (!track || live) return;
    const resume = playing();
    pause();
    offset = Math.min(Math.max(seconds, 0), track.buffer.duration);
    if (resume) play();
    showTime();
  }

  function setState(state) {
    page.state = state;
    playButton.textContent = state === 'playing' ? 'Pause' : 'Play';
    showTime();
  }

  function clockText(seconds) {
    const s = Math.floor(seconds);
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
  }

  function showTime() {
    if (live) {
      $('time').textContent = 'live';
      return;
    }
    if (!track) return;
    const now = Math.min(position(), track.buffer.duration);
    $('time').textContent = `${clockText(now)} / ${clockText(track.buffer.duration)}`;
    if (document.activeElement !== seekBar) seekBar.value = now;
  }

  function startTrack(name, buffer) {
    stopLive();
    pause();
    track = { name, buffer };
    offset = 0;
    page.track = name;
    seekBar.max = buffer.duration;
    for (const control of [playButton, seekBar, recordButton]) control.disabled = false;
    $('drop-hint').hidden = true;
    document.title = `${name} — The Orvalune`;
    say(name);
    play();
  }

  // --- frames ---------------------------------------------------------------

  let module = null;
  let spectrumWindow = 0; // the samples' address in the module's memory
  let windowSize = 0;
  let width = 0;
  let height = 0;

  // The canvas draws at its size in device pixels.
  new ResizeObserver(([entry]) => {
    const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    width = box ? box.inlineSize : Math.round(entry.contentRect.width * devicePixelRatio);
    height = box ? box.blockSize : Math.round(entry.contentRect.height * devicePixelRatio);
  }).observe(canvas);

  // The samples before the frame's time into the spectrum's window, both
  // channels (a mono track feeds both), silence before the start.
  function fillWindow(end) {
    const samples = module.HEAPF32.subarray(spectrumWindow >> 2, (spectrumWindow >> 2) + 2 * windowSize);
    if (live) {
      // The newest samples of the input.
      for (let channel = 0; channel < 2; ++channel) {
        const ring = live.ring[channel];
        for (let i = 0; i < windowSize; ++i) {
          const at = live.written - windowSize + i;
          samples[channel * windowSize + i] = at < 0 ? 0 : ring[at & (LiveRing - 1)];
        }
      }
      return;
    }
    const buffer = track.buffer;
    for (let channel = 0; channel < 2; ++channel) {
      const data = buffer.getChannelData(Math.min(channel, buffer.numberOfChannels - 1));
      const to = samples.subarray(channel * windowSize, (channel + 1) * windowSize);
      const from = end - windowSize;
      const first = Math.max(0, -from);
      to.fill(0, 0, first);
      to.fill(0, Math.max(first, Math.min(windowSize, data.length - from)));
      to.set(data.subarray(from + first, Math.min(end, data.length)), first);
    }
  }

  function drawFrame(now) {
    requestAnimationFrame(drawFrame);
    if ((!track && !live) || !playing() || width < 1 || height < 1) return;
    const millis = Math.floor(now) >>> 0;
    if (!module._OrvalunePageFrameDue(millis)) return;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    fillWindow(live ? 0 : Math.floor(position() * SampleRate));
    module._OrvalunePageSpectrumFromWindow();
    const spectrum = module._OrvalunePageSpectrum();
    const sounding = module.HEAPU8.subarray(spectrum, spectrum + 512).some((byte) => byte !== 0);
    const pixels = module._OrvalunePageRender(width, height, millis);
    if (pixels === 0) return;
    const bytes = new Uint8ClampedArray(module.HEAPU8.buffer, pixels, width * height * 4);
    context2d.putImageData(new ImageData(bytes, width, height), 0, 0);
    ++page.frames;
    if (sounding) ++page.sounding;
    showTime();
  }

  // --- sources of sound -----------------------------------------------------

  async function playDemo() {
    ensureAudio();
    const length = module._OrvalunePageDemoLength();
    const buffer = audio.createBuffer(2, length, SampleRate);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    page.state = 'preparing';
    for (let at = 0; at < length; at += DemoChunk) {
      const count = Math.min(DemoChunk, length - at);
      const address = module._OrvalunePageDemo(at, count) >> 2;
      left.set(module.HEAPF32.subarray(address, address + count), at);
      right.set(module.HEAPF32.subarray(address + count, address + 2 * count), at);
      say(`Preparing the demo track… ${Math.round((100 * (at + count)) / length)}%`);
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    startTrack('The demo track', buffer);
  }

  // A file is decoded whole into memory at 4 bytes a sample: an hour of
  // stereo at 48 kHz takes 1.4 GB, and chromium refuses to decode more than
  // about 2 GB (100 minutes of it).  Larger or longer files are refused
  // before they are read, rather than after a long wait or with the tab.
  const MaxFileBytes = 2 ** 30;
  const MaxSeconds = 90 * 60;
  const tooLarge = 'the page holds the whole sound in memory: cut the file shorter, ' +
    'or play it with the orvalune player, which takes files of any length';

  // The file's length in seconds as the browser's media element reads it
  // from the file's header, or null where it cannot tell.
  function fileSeconds(file) {
    return new Promise((resolve) => {
      const element = document.createElement('audio');
      const url = URL.createObjectURL(file);
      let settled = false;
      const done = (seconds) => {
        if (settled) return;
        settled = true;
        element.removeAttribute('src');
        element.load();
        URL.revokeObjectURL(url);
        resolve(seconds);
      };
      element.preload = 'metadata';
      element.onloadedmetadata = () => done(Number.isFinite(element.duration) ? element.duration : null);
      element.onerror = () => done(null);
      setTimeout(() => done(null), 5000);
      element.src = url;
    });
  }

  async function playFile(file) {
    ensureAudio();
    if (file.size > MaxFileBytes) {
      say(`Cannot play ${file.name}: it is ${(Math.ceil((10 * file.size) / 2 ** 30) / 10).toFixed(1)} GB, and the page ` +
        `plays files up to 1 GB; ${tooLarge}`, true);
      return;
    }
    say(`Opening ${file.name}…`);
    const seconds = await fileSeconds(file);
    if (seconds !== null && seconds > MaxSeconds) {
      say(`Cannot play ${file.name}: it lasts ${Math.ceil(seconds / 60)} minutes, and the page ` +
        `plays up to 90; ${tooLarge}`, true);
      return;
    }
    let buffer;
    try {
      buffer = await audio.decodeAudioData(await file.arrayBuffer());
    } catch (error) {
      say(`Cannot play ${file.name}: this browser cannot decode it (${error.message || error.name})`, true);
      return;
    }
    startTrack(file.name, buffer);
  }

  // Live input: an audio worklet hands every block of the input to the page,
  // which keeps the newest samples for the spectrum.  The input is not played
  // (a microphone would feed back; a shared tab plays itself) but recorded.
  const captureWorklet = `registerProcessor('orvalune-capture', class extends AudioWorkletProcessor {
    process(inputs) {
      const input = inputs[0];
      if (input.length) this.port.postMessage([input[0], input[input.length > 1 ? 1 : 0]]);
      return true;
    }
  });`;
  let workletReady = null;

  async function startLive(name, stream) {
    if (!workletReady) {
      const url = URL.createObjectURL(new Blob([captureWorklet], { type: 'text/javascript' }));
      workletReady = audio.audioWorklet.addModule(url);
    }
    await workletReady;
    stopLive();
    pause();
    track = null;
    const input = audio.createMediaStreamSource(stream);
    const node = new AudioWorkletNode(audio, 'orvalune-capture', { numberOfOutputs: 0 });
    live = { name, stream, input, node, ring: [new Float32Array(LiveRing), new Float32Array(LiveRing)],
      written: 0, paused: false };
    const current = live;
    node.port.onmessage = ({ data: [left, right] }) => {
      for (let i = 0; i < left.length; ++i) {
        const at = (current.written + i) & (LiveRing - 1);
        current.ring[0][at] = left[i];
        current.ring[1][at] = right[i];
      }
      current.written += left.length;
    };
    input.connect(node);
    input.connect(recordTap);
    for (const t of stream.getAudioTracks()) t.onended = () => live === current && stopLive('ended');
    page.track = name;
    playButton.disabled = false;
    recordButton.disabled = false;
    seekBar.disabled = true;
    $('drop-hint').hidden = true;
    document.title = `${name} — The Orvalune`;
    say(name);
    audio.resume();
    setState('playing');
  }

  function stopLive(state) {
    if (!live) return;
    live.input.disconnect();
    live.node.port.onmessage = null;
    for (const t of live.stream.getTracks()) t.stop();
    live = null;
    if (state) setState(state);
  }

  async function listenToMicrophone() {
    ensureAudio();
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
      say('This browser gives the page no microphone (it needs https or localhost)', true);
      return;
    }
    try {
      const stream = await navigator.mediaDevices.getUserMedia({ audio:
        { echoCancellation: false, noiseSuppression: false, autoGainControl: false } });
      await startLive('The microphone', stream);
    } catch (error) {
      say(error.name === 'NotAllowedError'
        ? 'The microphone was not allowed: allow it in the browser\'s site settings and try again'
        : `No microphone: ${error.message || error.name}`, true);
    }
  }

  async function listenToTab() {
    ensureAudio();
    if (!navigator.mediaDevices || !navigator.mediaDevices.getDisplayMedia) {
      say('This browser cannot share a tab\'s sound with the page', true);
      return;
    }
    try {
      const stream = await navigator.mediaDevices.getDisplayMedia({ video: true, audio: true });
      for (const t of stream.getVideoTracks()) t.stop();
      if (stream.getAudioTracks().length === 0) {
        say('The shared tab or screen came without its sound: tick "Share audio" when choosing it', true);
        return;
      }
      await startLive('A shared tab', stream);
    } catch (error) {
      say(error.name === 'NotAllowedError' ? 'Sharing was cancelled'
        : `Cannot share a tab's sound: ${error.message || error.name}`, true);
    }
  }

  // --- recording ------------------------------------------------------------

  let recorder = null;

  function toggleRecording() {
    if (recorder) {
      recorder.stop();
      return;
    }
    if (typeof MediaRecorder === 'undefined' || !canvas.captureStream) {
      say('This browser cannot record the canvas', true);
      return;
    }
    const type = ['video/webm;codecs=vp9,opus', 'video/webm;codecs=vp8,opus', 'video/webm', '']
      .find((t) => MediaRecorder.isTypeSupported(t));
    const stream = new MediaStream([...canvas.captureStream(60).getVideoTracks(),
      ...recordTap.stream.getAudioTracks()]);
    const chunks = [];
    // Thin wires need more than the usual rate to survive the encoder.
    recorder = new MediaRecorder(stream, { mimeType: type, videoBitsPerSecond: 8000000 });
    recorder.ondataavailable = (event) => chunks.push(event.data);
    recorder.onstop = () => {
      recorder = null;
      recordButton.textContent = 'Record';
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob(chunks, { type: 'video/webm' }));
      link.download = `${track && !live ? track.name.replace(/\.[^.]*$/, '') : 'orvalune'}.webm`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      say(`Saved ${link.download}`);
    };
    recorder.start(1000);
    recordButton.textContent = 'Stop recording';
    say('Recording the canvas and the sound');
  }

  // --- controls -------------------------------------------------------------

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => say('The browser refused fullscreen', true));
  }

  function togglePlay() {
    if (playing()) pause();
    else play();
  }

  function wireControls() {
    $('demo').onclick = () => playDemo();
    $('microphone').onclick = () => listenToMicrophone();
    $('tab').onclick = () => listenToTab();
    $('file').onchange = (event) => event.target.files[0] && playFile(event.target.files[0]);
    playButton.onclick = togglePlay;
    seekBar.onchange = () => seekTo(Number(seekBar.value));
    recordButton.onclick = toggleRecording;
    $('fullscreen').onclick = toggleFullscreen;
    stage.ondblclick = toggleFullscreen;
    stage.ondragover = (event) => {
      event.preventDefault();
      stage.classList.add('dragging');
    };
    stage.ondragleave = () => stage.classList.remove('dragging');
    stage.ondrop = (event) => {
      event.preventDefault();
      stage.classList.remove('dragging');
      const file = event.dataTransfer.files[0];
      if (file) playFile(file);
    };
    document.onkeydown = (event) => {
      if (event.target instanceof HTMLInputElement && event.target.type !== 'range') return;
      const actions = {
        ' ': togglePlay,
        f: toggleFullscreen,
        F11: toggleFullscreen,
        ArrowLeft: () => seekTo(position() - SeekSeconds),
        ArrowRight: () => seekTo(position() + SeekSeconds),
      };
      const action = actions[event.key];
      if (!action || (event.repeat && event.key !== 'ArrowLeft' && event.key !== 'ArrowRight')) return;
      event.preventDefault();
      action();
    };
  }

  async function start() {
    try {
      module = await loadModule();
    } catch (error) {
      say(`The visualiser cannot start: ${error.message}`, true);
      page.state = 'failed';
      return;
    }
    spectrumWindow = module._OrvalunePageSpectrumWindow();
    windowSize = module._OrvalunePageSpectrumWindowSize();
    if (spectrumWindow === 0) {
      say('The visualiser cannot start: its spectrum did not set up', true);
      page.state = 'failed';
      return;
    }
    module._OrvalunePageStart(Math.floor(performance.now()) >>> 0);
    wireControls();
    page.state = 'idle';
    if (!page.simd && !new URLSearchParams(location.search).get('build')) {
      say('This browser has no WebAssembly SIMD: the visualiser runs its slower scalar build');
    }
    requestAnimationFrame(drawFrame);
  }

  start();
})();
