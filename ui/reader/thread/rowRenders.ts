// How often the thread page's post rows have rendered, and how long each step
// of mounting rows ahead took (ms, render to layout). Counted only in the demo
// build (its reader hook reads it), so a refresh's cost in rows and a scrolled
// frame's neighbours can be measured in the real host.
export const rowRenders = { count: 0, aheadSteps: [] as number[] };
