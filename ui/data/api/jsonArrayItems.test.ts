import { describe, expect, it } from 'vitest';
import { jsonArrayItems, streamJsonArrayItems } from './jsonArrayItems';

// Each text's elements come out as JSON.parse gives them.
const arrays = [
  '[]',
  ' \n[ ]\t',
  '[1]',
  '[1,2.5e3,-0,true,false,null]',
  '[ "a" , "b" ]',
  '[{"page":1,"threads":[{"no":1,"com":"x"}]},{"page":2,"threads":[]}]',
  // Brackets, braces, commas and quotes inside strings are text.
  '[{"com":"[{]},\\"}"},"]",",","{"]',
  // Backslashes before a quote: an even run leaves the quote closing the string.
  '["a\\\\","b\\\\\\"c",{"d\\\\\\\\":"\\\\"}]',
  '["\\u005d\\u0022", "é ∑ 😀"]',
  '[[1,[2,[3]]],[],{}]',
  '[\r\n  {"a": [ 1 , 2 ] } ,\r\n  "z"\r\n]',
];

// Not an array, or broken at the element reached: a SyntaxError.
const broken = ['', '{"page":1}', '"[1]"', '[1 2]', '[1,]', '[,1]', '[1] x', '[] []', '[{"a":1]', '["open', '[1,{"a":}]'];

describe('jsonArrayItems', () => {
  it.each(arrays)('reads %s as JSON.parse does', (text) => {
    expect([...jsonArrayItems(text)]).toEqual(JSON.parse(text));
  });

  it.each(broken)('refuses %j', (text) => {
    expect(() => [...jsonArrayItems(text)]).toThrow(SyntaxError);
  });

  it('parses an element only when it is reached', () => {
    const items = jsonArrayItems('[{"page":1},{"page":2,"threads":[oops]}]');
    expect(items.next()).toEqual({ done: false, value: { page: 1 } });
    expect(() => items.next()).toThrow(SyntaxError);
  });
});

/** `text` as pieces of `size` characters, each asked for only when the reader wants more, counted in `asked`. */
function pieces(text: string, size: number, asked = { count: 0, returned: false }) {
  return {
    asked,
    async *[Symbol.asyncIterator]() {
      try {
        for (let at = 0; at < text.length; at += size) {
          asked.count++;
          yield text.slice(at, at + size);
        }
      } finally {
        asked.returned = true;
      }
    },
  };
}

async function streamed(text: string, size: number): Promise<unknown[]> {
  const out: unknown[] = [];
  for await (const item of streamJsonArrayItems(pieces(text, size))) out.push(item);
  return out;
}

describe('streamJsonArrayItems', () => {
  // Cut anywhere (inside a string, an escape, a number, between elements), a text reads as it does whole.
  const sizes = [1, 2, 3, 5, 8];
  it.each(arrays.flatMap((text) => sizes.map((size) => [text, size] as const)))('reads %s in pieces of %i as JSON.parse does', async (text, size) => {
    expect(await streamed(text, size)).toEqual(JSON.parse(text));
  });

  it.each(broken.flatMap((text) => sizes.map((size) => [text, size] as const)))('refuses %j in pieces of %i', async (text, size) => {
    await expect(streamed(text, size)).rejects.toThrow(SyntaxError);
  });

  it('asks for no piece past the element taken, and lets the rest go when the reader stops', async () => {
    const first = JSON.stringify({ page: 1, threads: [{ no: 1, com: 'a ] } " \\ b' }] });
    const text = `[${first},${JSON.stringify({ page: 2, threads: [] })},{"page":3,"threads":[oops]}]`;
    const asked = { count: 0, returned: false };
    for await (const item of streamJsonArrayItems(pieces(text, 4, asked))) {
      expect(item).toEqual(JSON.parse(first));
      break;
    }
    // The first element ends in the piece holding its closing brace.
    expect(asked.count).toBe(Math.ceil((first.length + 1) / 4));
    expect(asked.returned).toBe(true);
  });
});
