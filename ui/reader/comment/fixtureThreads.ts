// The fixture's fixed threads, built in-process from its data module, for
// page tests that run the renderer over real fixture markup.
import { buildConfig } from '../../shell/buildConfig';
import type { Post } from '../../data/imageboardTypes';
// @ts-expect-error: plain ES module of the fixture server
import { createBoardData, roles, sourceBase, STRIDE } from '../../../tests/fixtures/data/threads.mjs';

const data = createBoardData({ seed: 'driftwell', origins: buildConfig.hosts, anchor: 1_700_000_000 });

export type FixtureRole = 'hostile' | 'showcase' | 'big';

/** The posts of a fixed-role thread of a 4chan board. */
export function fixtureThread(role: FixtureRole, board = 'g'): Post[] {
  const no = (sourceBase['4chan'] as number) + (roles[role] as number) * (STRIDE as number);
  const posts = data.thread('4chan', board, no) as Post[] | null;
  if (!posts) throw new Error(`the fixture has no ${role} thread on /${board}/`);
  return posts;
}
