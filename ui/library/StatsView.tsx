export { StatsView } from './stats/StatsView';
