// node compare-extraction-basic-pitch.js MODULES_DIR FILE.f32 OUT
// Basic Pitch (its npm package on the CPU backend of @tensorflow/tfjs, default thresholds) on a file
// of raw 32-bit float mono samples at 22050 Hz; writes "onset offset midi" per note to OUT.
// Run by scripts/compare-extraction, which installs the packages into a scratch MODULES_DIR.
const fs = require('fs');
const path = require('path');

const modules = process.argv[2];
const tf = require(path.join(modules, '@tensorflow/tfjs'));
const bp = require(path.join(modules, '@spotify/basic-pitch'));

async function main() {
  await tf.setBackend('cpu');
  const modelDir = path.join(modules, '@spotify/basic-pitch/model');
  const manifest = JSON.parse(fs.readFileSync(path.join(modelDir, 'model.json'), 'utf8'));
  // The model's files are read from disk: the browser loader that tfjs uses by default needs fetch.
  const handler = {
    load: async () => {
      const weightSpecs = [];
      const buffers = [];
      for (const group of manifest.weightsManifest) {
        weightSpecs.push(...group.weights);
        for (const p of group.paths) buffers.push(fs.readFileSync(path.join(modelDir, p)));
      }
      const all = Buffer.concat(buffers);
      return {
        modelTopology: manifest.modelTopology,
        format: manifest.format,
        generatedBy: manifest.generatedBy,
        convertedBy: manifest.convertedBy,
        signature: manifest.signature,
        userDefinedMetadata: manifest.userDefinedMetadata,
        weightSpecs,
        weightData: all.buffer.slice(all.byteOffset, all.byteOffset + all.byteLength),
      };
    },
  };
  const raw = fs.readFileSync(process.argv[3]);
  const samples = new Float32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.byteLength));
  const model = tf.loadGraphModel(handler);
  const basicPitch = new bp.BasicPitch(model);
  const frames = [], onsets = [], contours = [];
  await basicPitch.evaluateModel(samples, (f, o, c) => {
    frames.push(...f);
    onsets.push(...o);
    contours.push(...c);
  }, () => {});
  const notes = bp.noteFramesToTime(bp.addPitchBendsToNoteEvents(contours, bp.outputToNotesPoly(frames, onsets)));
  const lines = notes.map((n) => `${n.startTimeSeconds} ${n.startTimeSeconds + n.durationSeconds} ${n.pitchMidi}`);
  fs.writeFileSync(process.argv[4], lines.join('\n') + (lines.length ? '\n' : ''));
}

main().catch((e) => {
  console.error(e && e.message ? e.message : e);
  process.exit(1);
});
