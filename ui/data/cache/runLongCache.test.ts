import { describe, expect, it } from 'vitest';
import { createRunLongCache } from './runLongCache';

describe('a run-long cache keeps only its most recently used entries', () => {
  const filled = async (order: string[], max: number) => {
    const cache = createRunLongCache<string>(1000, () => 0, max);
    for (const key of order) await cache.load(key, false, async () => `${key}!`);
    return cache;
  };
  const kept = (cache: Awaited<ReturnType<typeof filled>>, keys: string[]) => keys.filter((k) => cache.get(k) !== undefined);

  it.each([
    // Three threads opened after one another, room for two: the first is let go.
    [['a', 'b', 'c'], ['b', 'c']],
    // The first one opened again (a fresh hit, no request) before the third: the second is let go.
    [['a', 'b', 'a', 'c'], ['a', 'c']],
  ])('after loading %j: %j', async (order, expected) => {
    expect(kept(await filled(order, 2), ['a', 'b', 'c'])).toEqual(expected);
  });

  it('counts an entry read by its key as used', async () => {
    const cache = await filled(['a', 'b'], 2);
    expect(cache.get('a')?.value).toBe('a!');
    await cache.load('c', false, async () => 'c!');
    expect(kept(cache, ['a', 'b', 'c'])).toEqual(['a', 'c']);
  });
});

describe('loads of one key while a request is in flight', () => {
  it.each([
    // [the first load's priority, the second's, how many requests go out]
    ['background', 'background', 1],
    ['user', 'user', 1],
    ['user', 'background', 1],
    ['background', 'user', 2],
  ] as const)('%s, then %s: %d request(s), one answer for both', async (first, second, requests) => {
    const cache = createRunLongCache<string>(1000, () => 0);
    const answers: ((v: string) => void)[] = [];
    const fetcher = (label: string) => () => new Promise<string>((resolve) => answers.push((v) => resolve(`${label}:${v}`)));
    const a = cache.load('k', false, fetcher(first), first);
    const b = cache.load('k', false, fetcher(second), second);
    await Promise.resolve();
    await Promise.resolve();
    expect(answers).toHaveLength(requests);
    answers.at(-1)!('x');
    const [one, two] = await Promise.all([a, b]);
    expect(one).toBe(two);
    expect(cache.get('k')?.value).toBe(one);
    answers[0]('late');
    await Promise.resolve();
    expect(cache.get('k')?.value).toBe(one);
  });
});
