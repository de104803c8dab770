// How often the thread page's post rows have rendered. Counted only in the
// demo build (its reader hook reads it), so a refresh's cost in rows can be
// measured in the real host.
export const rowRenders = { count: 0 };
