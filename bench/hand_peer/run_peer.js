// Runs the translated hand models on onnxruntime: either writes the reference fixture that the
// tests compare the program's own networks against, or times both networks.
//
//   node run_peer.js reference PALM.onnx LANDMARK.onnx OUT.json
//   node run_peer.js bench PALM.onnx LANDMARK.onnx THREADS...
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

async function bench(palmPath, landmarkPath, threadCounts) {
  for (const threads of threadCounts) {
    for (const [kind, path, side] of [['palm', palmPath, 192], ['landmark', landmarkPath, 224]]) {
      const s = await session(path, threads);
      const feeds = {input: input(side, 0)};
      for (let i = 0; i < 20; ++i) await s.run(feeds);
      // The best of ten batches: on a shared machine the fastest batch is the least disturbed.
      let ms = Infinity;
      const runs = kind === 'palm' ? 20 : 30;
      for (let batch = 0; batch < 10; ++batch) {
        const start = process.hrtime.bigint();
        for (let i = 0; i < runs; ++i) await s.run(feeds);
        ms = Math.min(ms, Number(process.hrtime.bigint() - start) / 1e6 / runs);
      }
      console.log(`onnxruntime ${kind} network, ${threads} thread(s): ${ms.toFixed(2)} ms per run (best of 10 batches)`);
    }
  }
}

const [mode, palm, landmark, ...rest] = process.argv.slice(2);
const run = mode === 'reference' ? reference(palm, landmark, rest[0])
                                 : bench(palm, landmark, rest.map(Number));
run.catch((e) => {
  console.error(e);
  process.exit(1);
});
