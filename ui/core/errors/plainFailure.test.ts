import { describe, expect, it } from 'vitest';
import { UNREACHABLE, plainFailure } from './plainFailure';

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
});
