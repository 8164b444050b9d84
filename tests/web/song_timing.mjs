// The song's timing from its XM header, as libmikmod plays it at 44100 Hz
// (a tick of a whole number of sample frames: 44100 * 2.5 / BPM, rounded
// down), for a song that keeps its speed and tempo, as aac.xm does.
import { readFileSync } from 'node:fs';

export function readSongTiming(path) {
  const b = readFileSync(path);
  if (b.length < 336 || b.toString('latin1', 0, 17) !== 'Extended Module: ')
    throw new Error(`${path}: not an XM module`);
  const length = b.readUInt16LE(64), patterns = b.readUInt16LE(70);
  const speed = b.readUInt16LE(76), bpm = b.readUInt16LE(78);
  if (!speed || bpm < 32) throw new Error(`${path}: speed ${speed}, BPM ${bpm}`);
  const patternRows = [];
  let at = 60 + b.readUInt32LE(60);
  for (let p = 0; p < patterns; p++) {
    if (at + 9 > b.length) throw new Error(`${path}: pattern ${p} runs past the end`);
    patternRows.push(b.readUInt16LE(at + 5));
    at += b.readUInt32LE(at) + b.readUInt16LE(at + 7);
  }
  const rows = [...b.subarray(80, 80 + length)].map((o) => {
    if (o >= patterns) throw new Error(`${path}: an order names no pattern`);
    return patternRows[o];
  });
  const rowMs = (speed * Math.floor((44100 * 125) / (bpm * 50)) * 1000) / 44100;
  const rowsBefore = (p) => rows.slice(0, p).reduce((a, r) => a + r, 0);
  return { speed, bpm, rows, rowMs, ms: (track, row) => (rowsBefore(track) + row) * rowMs };
}
