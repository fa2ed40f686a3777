// Runs the translated hand models on onnxruntime: either writes the reference fixture that the
// tests compare the program's own networks against, or times both networks.
//
//   node run_peer.js reference PALM.onnx LANDMARK.onnx OUT.json
//   node run_peer.js bench PALM.onnx LANDMARK.onnx THREADS...
//   node run_peer.js measure palm|landmark MODEL.onnx THREADS   (one line of JSON, for the benchmark)
'use strict';
const fs = require('fs');
const ort = require('onnxruntime-node');

const kSamples = 256;
const kInputs = 3;

// The same formula as the tests: exact in f32.
function input(side, k) {
  const n = side * side * 3;
  const data = new Float32Array(n);
  for (let i = 0; i < n; ++i) data[i] = ((i * 7919 + (k + 1) * 104729) % 256) / 255;
  return new ort.Tensor('float32', data, [1, side, side, 3]);
}

function sampleIndices(n) {
  if (n <= kSamples) return [...Array(n).keys()];
  return [...Array(kSamples).keys()].map((j) => Math.floor((j * n) / kSamples));
}

async function session(path, threads) {
  return ort.InferenceSession.create(path, {
    intraOpNumThreads: threads, interOpNumThreads: 1, executionMode: 'sequential',
    graphOptimizationLevel: 'all',
  });
}

// Outputs in the program's order: palm regressors then scores (by size), landmark by name.
function ordered(results, kind) {
  const outputs = Object.entries(results);
  if (kind === 'palm') outputs.sort((a, b) => b[1].data.length - a[1].data.length);
  else outputs.sort((a, b) => (a[0] < b[0] ? -1 : 1));
  return outputs.map(([, tensor]) => tensor.data);
}

async function reference(palmPath, landmarkPath, outPath) {
  const fixture = {};
  for (const [kind, path, side] of [['palm', palmPath, 192], ['landmark', landmarkPath, 224]]) {
    const s = await session(path, 1);
    fixture[kind] = [];
    for (let k = 0; k < kInputs; ++k) {
      const results = await s.run({input: input(side, k)});
      fixture[kind].push(ordered(results, kind).map((data) => {
        const indices = sampleIndices(data.length);
        return {size: data.length, indices, values: indices.map((i) => Number(data[i].toPrecision(9)))};
      }));
    }
  }
  fs.writeFileSync(outPath, JSON.stringify(fixture) + '\n');
}

const kSides = {palm: 192, landmark: 224};

// Per run over ten timed batches after a warm-up: the mean and best batch's wall time, and the
// process's CPU time (user plus system), all in milliseconds.
async function timeRuns(s, feeds, runs) {
  for (let i = 0; i < 20; ++i) await s.run(feeds);
  let best = Infinity;
  let total = 0;
  const cpuStart = process.cpuUsage();
  for (let batch = 0; batch < 10; ++batch) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < runs; ++i) await s.run(feeds);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    total += ms;
    best = Math.min(best, ms / runs);
  }
  const cpu = process.cpuUsage(cpuStart);
  return {wall_ms: total / (10 * runs), best_ms: best, cpu_ms: (cpu.user + cpu.system) / 1e3 / (10 * runs)};
}

async function measure(kind, path, threads) {
  const s = await session(path, threads);
  const figures = await timeRuns(s, {input: input(kSides[kind], 0)}, kind === 'palm' ? 20 : 30);
  console.log(JSON.stringify(figures));
}

async function bench(palmPath, landmarkPath, threadCounts) {
  for (const threads of threadCounts) {
    for (const [kind, path, side] of [['palm', palmPath, 192], ['landmark', landmarkPath, 224]]) {
      const s = await session(path, threads);
      const figures = await timeRuns(s, {input: input(side, 0)}, kind === 'palm' ? 20 : 30);
      const ms = figures.best_ms;
      console.log(`onnxruntime ${kind} network, ${threads} thread(s): ${ms.toFixed(2)} ms per run (best of 10 batches)`);
    }
  }
}

const [mode, palm, landmark, ...rest] = process.argv.slice(2);
const runs = {
  reference: () => reference(palm, landmark, rest[0]),
  measure: () => measure(palm, landmark, Number(rest[0])),
  bench: () => bench(palm, landmark, rest.map(Number)),
};
const run = runs[mode]();
run.catch((e) => {
  console.error(e);
  process.exit(1);
});
