// The song positions at which show_test.mjs compares the page with the
// native render: three scenes, each where its picture holds still between
// two tics (the fade and the spinning scenes never do: their sprites jitter
// every tic): jojo and beat1 revealed up to that row, and knock's 32 boxes.
export const targets = [
  { scene: 'jojo', track: 3, row: 24 },
  { scene: 'knock', track: 5, row: 50 },
  { scene: 'beat1', track: 6, row: 40 },
];
