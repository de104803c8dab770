import { describe, expect, it } from 'vitest';
import { UNREACHABLE, plainFailure, statedFailureState } from './plainFailure';

describe('plainFailure', () => {
  it.each([
    ['error sending request for url (https://p.example/api/auth/token): Could not resolve host: p.example', UNREACHABLE],
    ['error sending request for url (https://p.example/x): Failed to connect to p.example port 443: Connection refused', UNREACHABLE],
    ['error sending request for url (https://p.example/x): Timeout was reached', UNREACHABLE],
    ['Load failed', UNREACHABLE],
    ['Failed to fetch boards: 503', 'The server is having trouble. Try again in a moment.'],
    ['Failed to fetch catalog: 404', 'The server does not have what was asked for.'],
    ['Token request failed: 401', 'The server refused the request.'],
    ['Failed to fetch thread: 429', 'The server is busy. Try again in a moment.'],
    ['Failed to fetch thread: 418', 'The server answered with an error (418).'],
    ['Unexpected answer for boards', 'The server sent an answer that could not be read.'],
  ])('%s -> a plain sentence, with the message kept as the cause', (message, summary) => {
    expect(plainFailure(message)).toEqual({ summary, cause: message });
  });

  it.each(['A board entry has no id', 'This thread was deleted.'])('a message with no known cause stands alone: %s', (message) => {
    expect(plainFailure(message)).toEqual({ summary: message, cause: null });
  });

  it('an empty message still says something', () => {
    expect(plainFailure('  ')).toEqual({ summary: 'Something went wrong.', cause: null });
  });

  // A sentence the built-in proxy stated, over the status line: the sentence is the summary.
  it.each([
    ['Kohlchan answered with a browser check that Driftwell cannot pass.\nFailed to fetch catalog: 503', 'Kohlchan answered with a browser check that Driftwell cannot pass.', 'Failed to fetch catalog: 503'],
    ['This thread is no longer on 4chan.\nFailed to fetch thread: 404', 'This thread is no longer on 4chan.', 'Failed to fetch thread: 404'],
    ['Driftwell could not reach Endchan at endchan.org.\r\nFailed to fetch catalog: 502', 'Driftwell could not reach Endchan at endchan.org.', 'Failed to fetch catalog: 502'],
  ])('a stated failure: %j', (message, summary, cause) => {
    expect(plainFailure(message)).toEqual({ summary, cause });
    expect(statedFailureState(message)).toEqual({ description: summary, detail: cause });
  });

  it.each([
    // No status line under it, three lines, or the status line first: not the stated form.
    ['first line\nsecond line', 'first line\nsecond line', null],
    ['Failed to fetch thread: 404\nFailed to fetch thread: 404', 'The server does not have what was asked for.', 'Failed to fetch thread: 404\nFailed to fetch thread: 404'],
    ['a\nb\nFailed to fetch thread: 404', 'The server does not have what was asked for.', 'a\nb\nFailed to fetch thread: 404'],
  ])('not a stated failure: %j', (message, summary, cause) => {
    expect(plainFailure(message)).toEqual({ summary, cause });
  });

  it('a status line alone stays the description as it stands where only stated failures are read', () => {
    expect(statedFailureState('Failed to fetch thread: 404')).toEqual({ description: 'Failed to fetch thread: 404' });
  });
});
