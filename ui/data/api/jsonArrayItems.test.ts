import { describe, expect, it } from 'vitest';
import { jsonArrayItems } from './jsonArrayItems';

describe('jsonArrayItems', () => {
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
  it.each(arrays)('reads %s as JSON.parse does', (text) => {
    expect([...jsonArrayItems(text)]).toEqual(JSON.parse(text));
  });

  // Not an array, or broken at the element reached: a SyntaxError.
  const broken = ['', '{"page":1}', '"[1]"', '[1 2]', '[1,]', '[,1]', '[1] x', '[] []', '[{"a":1]', '["open', '[1,{"a":}]'];
  it.each(broken)('refuses %j', (text) => {
    expect(() => [...jsonArrayItems(text)]).toThrow(SyntaxError);
  });

  it('parses an element only when it is reached', () => {
    const items = jsonArrayItems('[{"page":1},{"page":2,"threads":[oops]}]');
    expect(items.next()).toEqual({ done: false, value: { page: 1 } });
    expect(() => items.next()).toThrow(SyntaxError);
  });
});
