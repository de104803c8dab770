// A count with its noun: "1 thread", "2 threads", "0 threads". Every count
// the page shows goes through this, so no text reads "1 entries".

/** `n` and the noun, singular for exactly 1; `many` for nouns whose plural is not the singular plus "s". */
export function countText(n: number, one: string, many = `${one}s`): string {
  return `${n} ${n === 1 ? one : many}`;
}
