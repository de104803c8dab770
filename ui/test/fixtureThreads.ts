// The fixture's fixed threads, built in-process from its data module, for
// page tests that run the renderer over real fixture markup.
import { buildConfig } from '../core/buildConfig';
import type { Post } from '../data/api';
// @ts-expect-error: plain ES module of the fixture server
import { createBoardData, roles } from '../../tests/fixtures/data/threads.mjs';
// @ts-expect-error: plain ES module of the fixture server
import { quoteChainIndex } from '../../tests/fixtures/data/quote-chain.mjs';

const data = createBoardData({ seed: 'driftwell', origins: buildConfig.hosts, anchor: 1_700_000_000 });

export type FixtureRole = 'hostile' | 'showcase' | 'big' | 'quoteChain';

const indexOf = (role: FixtureRole): number => (role === 'quoteChain' ? quoteChainIndex : roles[role]) as number;

/** The posts of a fixed-role thread of a 4chan board (the quote chain is on /g/). */
export function fixtureThread(role: FixtureRole, board = 'g'): Post[] {
  const no = data.geometry('4chan', board, indexOf(role)).no as number;
  const posts = data.thread('4chan', board, no) as Post[] | null;
  if (!posts) throw new Error(`the fixture has no ${role} thread on /${board}/`);
  return posts;
}
